#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "help/help_viewer.h"
#include "input/hard_error.h"
#include "input/hot_keys.h"
#include "input/keyboard_macro.h"
#include "input/mouse.h"
#include "platform/platform.h"
#include "print/print_menu.h"
#include "display/help_context.h"
#include "screen/ui.h"
#include "setup/data_path.h"
#include "setup/file_selector.h"
#include "options/option_file.h"
#include "options/option_language.h"
#include "options/program_files.h"
#include "options/settings.h"
#include "setup/save_options.h"
#include "setup/setup_menu.h"
#include "shell/exit_menu.h"
#include "shell/main_menu.h"
#include "shell/main_screen.h"
#include "viewer/edit_menu.h"
#include "viewer/global_modify.h"
#include "document/current_file.h"
#include "document/file_operations.h"
#include "document/page_window.h"
#include "document/screen_background.h"
#include "viewer/viewer.h"

namespace bl {

// The program: owns every subsystem's records, wires them to one platform, runs the
// start-up and the main loop. run returns once program_quit was called, with status 0,
// or 1 when an Abort left the file part-way through a change; the caller then gives the
// terminal back, writes the last word (if any) to standard error, and when a signal asked
// the program to end (end_signal), ends the process with that signal. A test builds a
// fresh one per scenario.
class Program final : public HotKeyHandler,
                      public ProgramQuit,
                      private OptionActions,
                      private SetupScreen,
                      private EscapePoll {
 public:
  explicit Program(Platform& platform);
  ~Program() override;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // argv[0] is the program's name; the other arguments are one text of options.
  int run(int argc, const char* const* argv);
  int run(const std::vector<std::string>& arguments);

  // Closes the file, returns to the start drive and directory, leaves the screen fit for
  // the shell, and ends the run.
  void program_quit() override;
  // The hard-error handler's Abort: unwinds to run, which quits through program_quit.
  void abort_program() override;
  bool quit_requested() const { return quit_requested_; }
  // The signal that ended the run (hang-up, termination, interrupt), 0 for none.
  int end_signal() const { return end_signal_; }
  // How an Abort left a change it cut short, in words for the user (UTF-8); empty when
  // no change was cut short.
  const std::string& last_word() const { return last_word_; }

  // F1 from any key wait; Alt+D and Alt+R drive the keyboard macro.
  void show_help() override;
  void toggle_macro_definition() override { macro_.toggle_macro_definition(); }
  void start_macro_replay() override { macro_.start_macro_replay(); }
  // Alt+Backspace: unwritten changes of the page go first, then the file's last change.
  void undo_last_change() override;
  bool macro_playing() override { return macro_.macro_playing(); }
  KeyEvent replay_macro_key() override { return macro_.replay_macro_key(); }
  void stop_macro_replay() override { macro_.stop_macro_replay(); }
  bool macro_defining() override { return macro_.macro_defining(); }
  void record_macro_key(const KeyEvent& key) override { macro_.record_macro_key(key); }

  Ui& ui() { return ui_; }
  Settings& settings() { return settings_; }
  CurrentFile& current_file() { return file_; }
  PageWindow& page_window() { return page_window_; }
  HelpContext& help_context() { return help_; }
  MainScreen& main_screen() { return main_screen_; }
  MainMenu& main_menu() { return main_menu_; }
  ExitMenu& exit_menu() { return exit_menu_; }
  FileOperations& file_operations() { return files_; }
  DataPath& data_path() { return data_path_; }
  HelpViewer& help_viewer() { return help_viewer_; }
  Viewer& viewer() { return viewer_; }
  EditMenu& edit_menu() { return edit_menu_; }
  FileSelector& file_selector() { return file_selector_; }
  OptionFile& option_file() { return option_file_; }
  SaveOptions& save_options() { return save_options_; }
  SetupMenu& setup_menu() { return setup_menu_; }
  HardError& hard_error() { return hard_error_; }
  KeyboardMacro& keyboard_macro() { return macro_; }
  Mouse& mouse() { return mouse_; }
  // Sets the mouse up from the settings (again after the sensitivity changed); frames
  // carry the mouse mark while a mouse is present.
  void init_mouse();
  PrintMenu& print_menu() { return print_; }
  const std::string& start_directory() const { return start_directory_; }
  int16_t pulldown_column() const { return pulldown_column_; }

 private:
  void start_up(int argc, const char* const* argv);
  int16_t run_function(int16_t choice);
  void open_host_path(const DosLocation& at);
  void say_how_the_file_is_left(const CutShort& cut, bool by_signal);
  JournalSetup journal_setup();
  bool confirm_without_undo();
  void repair_interrupted_changes();

  // What the options do beyond the settings.
  void open_file() override;
  void change_data_path(std::string_view path) override;
  void monitor_changed() override;
  std::string start_directory() override { return start_directory_; }
  std::string program_path() override;
  std::optional<std::string> dos_name_in_data_path(std::string_view name) override;
  bool escape_pressed() override { return hard_error_.escape_pressed(); }

  // What the setUp menu asks of the program.
  void redraw_main_screen() override;
  void mouse_sensitivity_changed() override;

  Platform& platform_;
  Ui ui_;
  Settings settings_;
  CurrentFile file_{platform_.dos};
  PageWindow page_window_;
  HelpContext help_;
  ScreenBackground background_;
  FileOperations files_;
  DataPath data_path_;
  OptionLanguage options_;
  ColourSetup colour_setup_;
  MainScreen main_screen_;
  MainMenu main_menu_;
  ExitMenu exit_menu_;
  ProgramFiles program_files_;
  HelpViewer help_viewer_;
  Viewer viewer_;
  GlobalModify global_modify_;
  EditMenu edit_menu_;
  HardError hard_error_;
  PrintMenu print_;
  FileSelector file_selector_;
  OptionFile option_file_;
  SaveOptions save_options_;
  SetupMenu setup_menu_;
  KeyboardMacro macro_;
  Mouse mouse_;

  const std::string dialog_colour_items_ = " ~";

  int16_t start_drive_ = 2;
  std::string start_directory_;
  int16_t pulldown_column_ = 3;
  bool quit_requested_ = false;
  bool quitting_ = false;  // program_quit is running
  int end_signal_ = 0;
  int exit_status_ = 0;
  std::string last_word_;
};

}  // namespace bl
