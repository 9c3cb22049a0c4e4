#include "shell/program.h"

#include "document/journal_repair.h"
#include "platform/cp437.h"
#include "shell/start_arguments.h"
#include "screen/window_op.h"

namespace bl {

Program::Program(Platform& platform)
    : platform_(platform),
      ui_(platform),
      files_(ui_, settings_, file_, page_window_, background_),
      data_path_(ui_, settings_, files_),
      options_(settings_, settings_.file_name, *this),
      colour_setup_(ui_, settings_, page_window_, background_),
      main_screen_(ui_, settings_, colour_setup_, background_),
      main_menu_(ui_, main_screen_, file_, files_, help_),
      exit_menu_(ui_, file_, help_, *this, save_options_),
      program_files_(platform.dos),
      help_viewer_(ui_, help_, program_files_),
      viewer_(ui_, settings_, file_, page_window_, help_),
      global_modify_(ui_, file_),
      edit_menu_(ui_, file_, viewer_.search, files_, help_, page_window_, viewer_.page, viewer_.dialog, global_modify_,
                 [this] { viewer_.edit_mode(); }),
      hard_error_(ui_.hard_error_parts(), *this),
      print_(ui_, settings_, file_, help_, *this),
      file_selector_(ui_, settings_, file_, files_, help_),
      option_file_(platform.dos, settings_, settings_.file_name, ui_.windows.colours, program_files_, options_),
      save_options_(ui_.messages, option_file_),
      setup_menu_({ui_, settings_, file_, files_, data_path_, file_selector_, save_options_, colour_setup_, help_, *this,
                   [this](const WindowDesc& menu) { print_.edit_printer_codes(menu); }}),
      macro_(ui_.screen, platform.speaker, ui_.keys, ui_.messages, settings_.animation_delay),
      mouse_(platform.mouse, platform.clock,
             MouseSettings{settings_.mickeys_per_pixel_x, settings_.mickeys_per_pixel_y,
                           settings_.left_button, settings_.button_key_1, settings_.button_key_2,
                           settings_.button_key_4}) {
  files_.on_opened = [this] { viewer_.search = SearchState{}; };
  // Long searches and counts can be stopped with Esc Esc.
  viewer_.engine.escape = this;
  viewer_.counter.escape = this;
  file_.set_journal_setup(journal_setup());
  save_options_.on_replaced = [this](const std::string& path, std::optional<FileId> replaced) {
    files_.reopen_if_replaced(path, replaced);
  };
  ui_.keys.set_hot_keys(this);
  ui_.keys.set_mouse(&mouse_);
  ui_.keys.set_animation_delay_source(&settings_.animation_delay);
  main_screen_.mark_window(exit_menu_.window, 0);
  main_screen_.mark_window(edit_menu_.menu, 0);
  main_screen_.mark_window(edit_menu_.modify_menu, 0);
  main_screen_.mark_window(ui_.messages.action_window, 3);
  main_screen_.mark_window(ui_.messages.message_window, 4);
  main_screen_.mark_window(page_window_.desc, 5);
  main_screen_.mark_window(print_.menu, 0);
  main_screen_.mark_window(print_.range_window, 6);
  main_screen_.mark_window(print_.codes_window, 7);
  main_screen_.mark_window(print_.job.exists_window, 0);
  // Derived with the others at once: edit mode colours changed bytes and its cursor with
  // the search dialog's text and bar colours before the dialog ever opens. One item is
  // enough for that; the dialog lays itself out when it opens.
  main_screen_.mark_window(viewer_.dialog.desc, 6, viewer_.dialog.title, dialog_colour_items_);
}

int Program::run(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv{"BYTELORE"};
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  return run(static_cast<int>(arguments.size() + 1), argv.data());
}

// The handler must not outlive the records it draws with.
Program::~Program() { platform_.dos.set_critical_error_handler(nullptr); }

int Program::run(int argc, const char* const* argv) {
  ui_.keys.set_busy_notice(false);
  try {
    start_up(argc, argv);
    while (!quit_requested_) {
      main_menu_.run_main_menu();
      if (!main_menu_.menu_choice_valid) continue;
      pulldown_column_ = static_cast<int16_t>(main_menu_.bar.x + (main_menu_.bar.current - 1) * 15);
      main_menu_.menu_choice = main_menu_.bar.current;
      main_menu_.draw_main_menu();
      main_menu_.pending_menu_key = run_function(main_menu_.menu_choice);
    }
  } catch (const ProgramAborted& aborted) {
    // The failed or interrupted operation is dropped; the quit closes the file.
    end_signal_ = aborted.signal;
    if (const std::optional<CutShort>& cut = file_.cut_short()) say_how_the_file_is_left(*cut, aborted.signal != 0);
    if (!quitting_) program_quit();
  }
  return exit_status_;
}

// The screen is gone once the program ends: the last word goes to standard error, in the
// terminal's UTF-8, and a file left part-way makes the exit status 1.
void Program::say_how_the_file_is_left(const CutShort& cut, bool by_signal) {
  std::string path;
  for (const char c : file_.full_path()) path += cp437_glyph_utf8(static_cast<uint8_t>(c));
  const std::string cause = by_signal ? " was cut short when the program was asked to end" : " was cut short by Abort";
  switch (cut.left) {
    case LeftAs::before: last_word_ = cut.change + cause + " and taken back: " + path + " is as it was before."; break;
    case LeftAs::after: last_word_ = cut.change + cause + " and completed: " + path + " is as the change makes it."; break;
    case LeftAs::journal_kept:
      last_word_ = cut.change + cause + ": " + path +
                   " is not repaired yet; its journal is kept, and the next start of the program repairs it.";
      exit_status_ = 1;
      break;
    case LeftAs::part_way:
      last_word_ = cut.change + cause + ": " + path +
                   " may be left part-way through it, neither as it was nor as the change would make it.";
      exit_status_ = 1;
      break;
  }
}

int16_t Program::run_function(int16_t choice) {
  switch (choice) {
    case MainMenu::kSetup: return setup_menu_.setup_menu(pulldown_column_);
    case MainMenu::kView: return viewer_.view_mode();
    case MainMenu::kEdit: return edit_menu_.edit_menu();
    case MainMenu::kPrint: return print_.print_menu();
    case MainMenu::kExit: return exit_menu_.exit_menu();
    default: return 0;
  }
}

void Program::start_up(int argc, const char* const* argv) {
  Dos& dos = platform_.dos;
  help_.set_help_context(help_page::kNone);
  ui_.keys.set_busy_notice(true);
  ui_.messages.action_box(action::kDisable);

  start_drive_ = dos.current_drive();
  start_directory_ = dos.current_directory().substr(0, Settings::kDataPathMax);
  settings_.data_path = start_directory_;

  main_screen_.prepare_screen();
  ui_.messages.show_keyhelp(main_screen_.wait_notice);
  main_screen_.draw_logo_panel();
  ui_.screen.present();

  repair_interrupted_changes();

  const std::string lost_start = dos.lost_start_directory();
  if (!lost_start.empty())
    ui_.messages.show_message(line_with_path(" Start directory not found - ", cp437(lost_start), " ~"));

  // BLOR and the arguments come in the terminal's UTF-8; the option file is DOS text.
  option_file_.read_option_file();
  if (const std::optional<std::string> blor = dos.getenv("BLOR")) options_.parse_options(cp437(*blor));
  const StartArguments arguments = read_start_arguments(dos, argc, argv);
  for (const DosLocation& at : arguments.host_paths) open_host_path(at);
  if (!arguments.unknown_name.empty())
    ui_.messages.show_message(line_with_path(kInvalidFileName, arguments.unknown_name, " ~"));
  options_.parse_options(arguments.option_text);
  init_mouse();

  colour_setup_.apply_colours();
  help_viewer_.load_help_file();
  main_screen_.draw_main_screen();
  main_screen_.loading_done();
  dos.set_critical_error_handler(&hard_error_);
  ui_.messages.action_box(action::kEnable);
}

JournalSetup Program::journal_setup() {
  JournalSetup setup;
  setup.state = platform_.state;
  const int64_t free = setup.state != nullptr && setup.state->ready() ? setup.state->free_bytes() : -1;
  setup.limits.undo_limit = undo_limit(platform_.dos.getenv("BYTELORE_UNDO_LIMIT"), free);
  setup.confirm_without_undo = [this] { return confirm_without_undo(); };
  setup.tell = [this](const std::string& message) { ui_.messages.show_message(message); };
  return setup;
}

// Y goes on; N and Esc change nothing; other keys ask again.
bool Program::confirm_without_undo() {
  for (;;) {
    const int16_t key = ui_.messages.show_message(kCannotUndoQuestion);
    if (key == 'Y') return true;
    if (key == 'N' || key == 0) return false;
  }
}

// Before anything else reads a file: the changes an earlier run left half done.
void Program::repair_interrupted_changes() {
  StateFiles* state = platform_.state;
  if (state == nullptr) return;
  for (const StartRepair& repair : repair_journals(*state, platform_.dos, journal_setup().limits))
    ui_.messages.show_message(repair_message(repair, state->location()));
}

void Program::undo_last_change() {
  std::string message = kNothingToUndo;
  bool changed = false;
  if (file_.is_open() && file_.page_modified()) {
    // The page's unwritten changes are taken back first, as "Ignore changes" does.
    file_.drop_page_changes();
    message = " Undone: the changes on the page, not written yet. ~";
    changed = true;
  } else if (file_.is_open()) {
    changed = file_.undo(message);
  }
  ui_.messages.show_message(message);
  if (!changed || !viewer_.page.window_open()) return;
  if (file_.page_offset() > file_.file_size()) file_.set_page_offset(file_.file_size() / 16 * 16);
  viewer_.page.reset_colours();
  viewer_.page.invalidate();
  viewer_.page.draw_page();
}

// A host file given as an argument: its folder becomes the data path and it is opened
// there, as /D and /F would do; a directory becomes the data path.
void Program::open_host_path(const DosLocation& at) {
  data_path_.change_data_path(at.directory);
  if (at.name.empty() || settings_.data_path != at.directory) return;
  settings_.file_name = at.name;
  files_.open_file();
}

void Program::program_quit() {
  quitting_ = true;
  Screen& screen = ui_.screen;
  main_screen_.draw_title_line();
  help_.set_help_context(help_page::kQuitting);
  ui_.messages.show_keyhelp(kPleaseWait);
  files_.close_file();
  platform_.dos.set_current_drive(start_drive_);
  // Returning to the start directory reports nothing: the program exits anyway.
  (void)platform_.dos.set_current_directory(start_directory_);

  // Bright backgrounds would blink once the shell has the screen again.
  screen.set_cursor_pos(1, 24);
  screen.set_cursor_shape(1);
  if (screen.adapter_type > 3) {
    for (int y = 1; y <= kScreenRows; ++y)
      for (int x = 1; x <= kScreenColumns; ++x)
        screen.put_attr(x, y, static_cast<uint8_t>(screen.get_attr(x, y) & 0x7F));
    screen.set_blink(true);
  }
  screen.present();
  quit_requested_ = true;
}

void Program::abort_program() {
  if (quitting_) return;  // a write-out of program_quit failed: let it finish
  throw ProgramAborted{EndRequest::signal()};
}

void Program::show_help() { help_viewer_.show_help(); }

void Program::init_mouse() {
  mouse_.init_mouse();
  ui_.windows.has_mouse = mouse_.has_mouse();
}

void Program::open_file() { files_.open_file(); }

void Program::change_data_path(std::string_view path) { data_path_.change_data_path(path); }

void Program::monitor_changed() { colour_setup_.monitor_changed(); }

void Program::redraw_main_screen() {
  main_screen_.draw_main_screen();
  macro_.redraw_mark();
  main_menu_.draw_main_menu();
}

void Program::mouse_sensitivity_changed() { init_mouse(); }

std::string Program::program_path() { return platform_.dos.program_path(); }

// Looked up as one name of the data path, never as a pattern or a path of its own.
std::optional<std::string> Program::dos_name_in_data_path(std::string_view name) {
  if (name.empty() || name.find_first_of("*?\\/:") != std::string_view::npos) return std::nullopt;
  std::string path = settings_.data_path;
  if (path.size() > 3) path += '\\';
  path += name;
  FindState state;
  constexpr uint8_t kFiles = attr::read_only | attr::hidden | attr::system | attr::archive;
  const DosResult<FindEntry> found = platform_.dos.find_first(path, kFiles, state);
  if (!found.ok()) return std::nullopt;
  return found.value.name;
}

}  // namespace bl
