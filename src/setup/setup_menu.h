#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "display/window_desc.h"
#include "options/settings.h"

namespace bl {

struct Ui;
struct CurrentFile;
struct HelpContext;
class FileOperations;
class DataPath;
class FileSelector;
class SaveOptions;
class ColourSetup;

// What the setUp menu asks of the program around it.
class SetupScreen {
 public:
  virtual ~SetupScreen() = default;
  // Draws the main screen and the menu bar again (in the colours just applied).
  virtual void redraw_main_screen() = 0;
  // The mouse sensitivity changed: the mouse is initialised again with the new values.
  virtual void mouse_sensitivity_changed() = 0;
};

// The setUp pull-down: Data path, select File, Monitor, moUse, menu Colors, edit Print
// and save Options.
class SetupMenu {
 public:
  struct Parts {
    Ui& ui;
    Settings& settings;
    CurrentFile& file;
    FileOperations& files;
    DataPath& data_path;
    FileSelector& selector;
    SaveOptions& options;
    ColourSetup& colours;
    HelpContext& help;
    SetupScreen& screen;
    // The printer control codes dialog ("edit Print"), placed beside the chosen item of
    // the open setUp menu it is given.
    std::function<void(const WindowDesc& menu)> edit_print_codes;
  };
  explicit SetupMenu(Parts parts);

  // Runs the menu under the menu bar's column `column` until it is left: 0 after Esc or
  // once a chosen file was opened, otherwise the key it does not use (an arrow, an Alt
  // letter, a letter that is no item's) for the menu bar to act on.
  int16_t setup_menu(int16_t column);

  // Closes the menu window, redraws the whole screen in the present colours and monitor
  // with the file panel, and opens the menu again.
  void refresh_setup_screen();
  // MONO -> CGA -> EGA+ -> MONO, shown at once on the whole screen.
  void cycle_monitor();
  // 0 when a colour was set or the defaults restored, 1 when nothing changed.
  int16_t colour_menu();
  // 0 when the new colour of the slot was accepted, 1 when cancelled.
  int16_t edit_colour(int slot);
  // -1 when a value was stored, 0 otherwise.
  int16_t edit_mouse_parameters();

  enum Item : int16_t {
    kDataPath = 1, kSelectFile, kMonitor, kMouse, kMenuColors, kEditPrint, kSaveOptions
  };

  WindowDesc window;
  WindowDesc menu_type_window;
  WindowDesc sample_window;
  WindowDesc mouse_window;
  int16_t next_item = kSelectFile;
  const std::string title;
  const std::string items;
  const std::string menu_type_title;
  const std::string menu_type_items;
  const std::string sample_title;
  const std::string sample_items;
  const std::string mouse_title;
  const std::string mouse_items;

 private:
  [[nodiscard]] bool open_menu();
  void close_menu();
  void show_monitor_name();
  // Acts on the chosen item; true when setUp ends (a chosen file was opened).
  bool run_item(int16_t item);
  void choose_data_path();
  bool choose_file();
  void write_mouse_values();
  bool edit_mouse_value(int item);

  Parts p_;
};

}  // namespace bl
