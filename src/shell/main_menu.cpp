#include "shell/main_menu.h"

#include "display/keyhelp_line.h"
#include "display/help_context.h"
#include "screen/ui.h"
#include "screen/window_op.h"
#include "shell/main_screen.h"
#include "document/current_file.h"
#include "document/file_operations.h"

namespace bl {

namespace {

// Where the hot letters of View, Edit and Print stand in the bar's item text.
constexpr size_t kViewLetter = 20, kEditLetter = 35, kPrintLetter = 49;
constexpr int kShadowRow = 3;  // the bar stands on row 2 with its shadow below

int16_t wrap_left(int16_t current) { return current <= 1 ? MainMenu::kExit : current - 1; }
int16_t wrap_right(int16_t current) { return current >= MainMenu::kExit ? MainMenu::kSetup : current + 1; }

}  // namespace

MainMenu::MainMenu(Ui& ui, MainScreen& main_screen, CurrentFile& file, FileOperations& files,
                   HelpContext& help)
    : ui_(ui), main_screen_(main_screen), file_(file), files_(files), help_(help) {
  bar = window_at({.style = 20, .x = 3, .y = 2, .rows = 1});
  main_screen_.mark_window(bar, 1, bar_title, bar_items);
}

int16_t MainMenu::draw_main_menu() {
  // Small letters leave View, Edit and Print without a hot letter, so the bar skips them.
  // They follow whether a file is open: a name whose open failed offers nothing to view.
  const bool open = file_.is_open();
  bar_items[kViewLetter] = open ? 'V' : 'v';
  bar_items[kEditLetter] = open ? 'E' : 'e';
  bar_items[kPrintLetter] = open ? 'P' : 'p';
  if (!open) main_screen_.draw_title_line();

  // The bar is drawn again over itself before every function: its shadow row goes back to
  // the plain background first, so the shadow is shaded once instead of darkening further.
  main_screen_.clear_screen_rows(kShadowRow, kShadowRow);
  WindowEngine& engine = ui_.windows;
  if (const int16_t r = engine.menu_window(window_op::kOpen, bar, bar_title, bar_items); r != 0) return r;
  if (menu_choice != 0) {
    bar.current = menu_choice;
    engine.menu_window(window_op::kPaintBar, bar, bar_title, bar_items);
  }
  engine.menu_window(window_op::kCloseLeavingDrawn, bar, bar_title, bar_items);
  return 0;
}

void MainMenu::ask_user() {
  main_screen_.clear_screen_rows(4, 17);
  files_.show_file_info();
  draw_main_menu();
  bar.current = menu_choice;
  ui_.windows.menu_window(window_op::kPaintBar, bar, bar_title, bar_items);
  main_screen_.draw_logo_panel();
  help_.set_help_context(help_page::kMainMenu);
  ui_.messages.show_keyhelp(kMenuBarKeys);
  ui_.keys.wait_key_animated();
  pending_menu_key = ui_.windows.menu_window(window_op::kChooseReturningUpDown, bar, bar_title, bar_items);
  // Esc, a function key, PgUp, PgDn, Ins and Del leave no item chosen: they mean eXit.
  // Their small result codes are not keys, so nothing is left to interpret.
  if (bar.current == 0) {
    bar.current = kExit;
    pending_menu_key = 0;
  }
}

int16_t MainMenu::choice_for_key(int16_t current, int16_t key) {
  const int ch = key & 0xFF;
  const int sc = (key >> 8) & 0xFF;
  if (ch == 0 && sc == 0) return current;
  if (ch != 0) {
    switch (ch) {
      case 'U': case 'u': return kSetup;
      case 'V': case 'v': return kView;
      case 'E': case 'e': return kEdit;
      case 'P': case 'p': return kPrint;
      case 'X': case 'x': case 0x1B: return kExit;
      default: return 0;
    }
  }
  switch (sc) {
    case scan::AltU: return kSetup;
    case scan::AltV: return kView;
    case scan::AltE: return kEdit;
    case scan::AltP: return kPrint;
    case scan::AltX: case scan::F10: return kExit;
    case scan::Left: return wrap_left(current);
    case scan::Right: {
      const int16_t next = wrap_right(current);
      return next == kView && !file_.is_open() ? kExit : next;
    }
    default: return 0;
  }
}

void MainMenu::run_main_menu() {
  menu_choice_valid = true;
  bar.current = menu_choice;
  if (pending_menu_key == 0) ask_user();

  if (const int16_t choice = choice_for_key(bar.current, pending_menu_key); choice != 0)
    bar.current = choice;
  else
    menu_choice_valid = false;

  if (!file_.is_open() && bar.current >= kView && bar.current <= kPrint) bar.current = kSetup;
  pending_menu_key = 0;
}

}  // namespace bl
