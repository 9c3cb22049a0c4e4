/*
 * Builds the screen's fixed texts in the constructor and draws them through the window engine,
 * with colours that come from the colour setup. Both windows are registered there under slot 2,
 * and prepare_screen has to apply the colours before a draw uses them. A full draw runs from the
 * outside in: frame, clock, background rows, logo, then title line and key help.
 */
#include "shell/main_screen.h"

#include <array>

#include "platform/cp437.h"
#include "screen/ui.h"
#include "screen/window_op.h"

namespace bl {

namespace {


// Block letters seven cells wide and five rows high; the sixth row is a shaded rule.
using Glyph = std::array<const char*, 5>;
// In UTF-8 a block takes three bytes, so a row is seven long in cells only; widths hold in bytes
// after cp437.
constexpr Glyph kB{"██████▄", "██   ██", "██████ ", "██   ██", "██████▀"};
constexpr Glyph kY{"██   ██", "▀██ ██▀", " ▀███▀ ", "  ███  ", "  ███  "};
constexpr Glyph kT{"███████", "  ███  ", "  ███  ", "  ███  ", "  ███  "};
constexpr Glyph kE{"███████", "██     ", "█████  ", "██     ", "███████"};
constexpr Glyph kL{"██     ", "██     ", "██     ", "██     ", "███████"};
constexpr Glyph kO{"▄█████▄", "██   ██", "██   ██", "██   ██", "▀█████▀"};
constexpr Glyph kR{"██████▄", "██   ██", "██████▀", "██  ██ ", "██   ██"};
constexpr std::array<const Glyph*, 8> kName{&kB, &kY, &kT, &kE, &kL, &kO, &kR, &kE};

}  // namespace

std::string logo_artwork() {
  std::string items;
  for (int row = 0; row < 5; ++row) {
    // A row is 2 + 8 * 7 + 7 * 2 + 2 = 74 cells, 75 with the FFh; the rule matches it with 2 + 70
    // + 2 + 1.
    std::string line = "  ";
    for (size_t i = 0; i < kName.size(); ++i) {
      if (i > 0) line += "  ";
      line += cp437((*kName[i])[row]);
    }
    line += "  \xFF~";
    items += line;
  }
  std::string rule = cp437("══");
  rule.append(70, '\xB0');
  items += rule + cp437("══") + "\xFF~";
  return items;
}

MainScreen::MainScreen(Ui& ui, Settings& settings, ColourSetup& colours, ScreenBackground& background)
    : ui_(ui), settings_(settings), colours_(colours), background_(background) {
  main_window = window_at({.style = 2, .x = 1, .y = 1, .rows = 22});
  // 75 characters: the clock's places stay where the key input writes them.
  main_title = cp437("╡ BYTELORE File Utility Program ╞═════════════════════╡ mm-dd-yy hh:mm.00 ╞");

  logo_panel = window_at({.style = 21, .x = 3, .y = 18, .rows = 6});
  logo_items = logo_artwork();

  title_line = cp437("╡ xxxxxxxx Version xxxx ╞");
  // The offsets count converted bytes: the x runs start at 2 and 19, and the texts fill their
  // eight and four places exactly.
  overlay_text(title_line.data() + 2, "BYTELORE");
  overlay_text(title_line.data() + 19, "1.10");
  wait_notice = std::string(kLoadingNotice);

  mark_window(main_window, 2, main_title, main_items);
  mark_window(logo_panel, 2, empty_title_, logo_items);
  colours_.set_background_window(main_window);
}

void MainScreen::mark_window(WindowDesc& desc, int slot) { colours_.mark_window(desc, slot); }

void MainScreen::mark_window(WindowDesc& desc, int slot, const std::string& title,
                             const std::string& items) {
  colours_.mark_window(desc, slot, title, items);
}

void MainScreen::prepare_screen() {
  ui_.screen.set_text_attr(0x0F);
  ui_.screen.clear_screen();
  colours_.set_default_colours();
  colours_.apply_colours();
}

void MainScreen::draw_main_screen() {
  draw_main_window();
  draw_title_line();
  ui_.messages.show_keyhelp(wait_notice);
}

void MainScreen::draw_main_window() {
  WindowEngine& engine = ui_.windows;
  // On 0 the window is open; it is closed at once with its picture kept, so none stays open behind
  // the menus.
  if (engine.menu_window(window_op::kOpen, main_window, main_title, main_items) == 0)
    engine.menu_window(window_op::kCloseLeavingDrawn, main_window, main_title, main_items);
  ui_.keys.redraw_clock();
  // This covers all 22 rows inside the frame, the logo's 18 to 23 included, so the logo must be
  // drawn afterwards.
  clear_screen_rows(2, 23);
  draw_logo_panel();
}

void MainScreen::draw_title_line() {
  // Row 24 is the frame's bottom edge: the text takes the frame's colour and must follow the
  // window, which would overwrite it.
  ui_.screen.set_text_attr(static_cast<uint8_t>(main_window.frame_attr));
  ui_.screen.set_cursor_pos(2, 24);
  ui_.screen.write_at_cursor(title_line);
}

void MainScreen::draw_logo_panel() {
  // A negative delay means no logo: background fills its six rows, which also wipes one drawn
  // earlier.
  if (settings_.animation_delay < 0) {
    clear_screen_rows(18, 23);
    return;
  }
  WindowEngine& engine = ui_.windows;
  if (engine.menu_window(window_op::kOpen, logo_panel, empty_title_, logo_items) == 0)
    engine.menu_window(window_op::kCloseLeavingDrawn, logo_panel, empty_title_, logo_items);
}

void MainScreen::clear_screen_rows(int top, int bottom) { background_.clear_rows(ui_.screen, top, bottom); }

void MainScreen::loading_done() { wait_notice = std::string(kPleaseWait); }

}  // namespace bl
