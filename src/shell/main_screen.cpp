#include "shell/main_screen.h"

#include <array>

#include "platform/cp437.h"
#include "screen/ui.h"

namespace bl {

namespace {

constexpr std::array<uint8_t, 8> kDefaultColours{0x9F, 0xF9, 0x8F, 0x4B, 0x17, 0x1B, 0x2E, 0x4F};
constexpr int kMonoSlot = 0x2F;

// Block letters seven cells wide and five rows high; the sixth row is a shaded rule.
using Glyph = std::array<const char*, 5>;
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

MainScreen::MainScreen(Ui& ui, Settings& settings, PageWindow& page_window, ScreenBackground& background)
    : ui_(ui), settings_(settings), page_window_(page_window), background_(background) {
  main_window = window_at(2, 1, 1, 22);
  // 75 characters: the clock's places stay where the key input writes them.
  main_title = cp437("╡ BYTELORE File Utility Program ╞═════════════════════╡ mm-dd-yy hh:mm.00 ╞");

  logo_panel = window_at(21, 3, 18, 6);
  logo_items = logo_artwork();

  title_line = cp437("╡ xxxxxxxx Version xxxx ╞");
  overlay_text(title_line.data() + 2, "BYTELORE");
  overlay_text(title_line.data() + 19, "1.10");
  wait_notice = "\x11!-Please\xFFWait,\xFFLoading\xFFProgram...";

  mark_window(main_window, 2, main_title, main_items);
  mark_window(logo_panel, 2, empty_title_, logo_items);
}

void MainScreen::mark_window(WindowDesc& desc, int slot) {
  marked_.push_back({&desc, slot, nullptr, nullptr});
  desc.fill_attr = slot_mark(slot);
}

void MainScreen::mark_window(WindowDesc& desc, int slot, const std::string& title,
                             const std::string& items) {
  marked_.push_back({&desc, slot, &title, &items});
  desc.fill_attr = slot_mark(slot);
}

void MainScreen::prepare_screen() {
  ui_.screen.set_text_attr(0x0F);
  ui_.screen.clear_screen();
  set_default_colours();
  apply_colours();
}

void MainScreen::set_default_colours() { settings_.colour_table = kDefaultColours; }

void MainScreen::apply_colours() {
  WindowEngine& engine = ui_.windows;
  settings_.monitor_mask = engine.menu_window(static_cast<int16_t>(-settings_.monitor_mask));
  const int16_t type = settings_.monitor_mask;
  if (type == 0)
    engine.scheme_colours.fill(kMonoSlot);
  else
    engine.scheme_colours = settings_.colour_table;
  if (type > 3) ui_.screen.set_blink(false);

  for (const Marked& m : marked_) m.desc->fill_attr = slot_mark(m.slot);
  for (const Marked& m : marked_)
    if (m.title != nullptr) engine.menu_window(3, *m.desc, *m.title, *m.items);
  background_.background_attr = static_cast<uint8_t>(main_window.text_attr);
  page_window_.origin_x = page_window_.desc.x;
  page_window_.origin_y = static_cast<int16_t>(page_window_.desc.y + 1);
}

void MainScreen::draw_main_screen() {
  draw_main_window();
  draw_title_line();
  ui_.messages.show_keyhelp(wait_notice);
}

void MainScreen::draw_main_window() {
  WindowEngine& engine = ui_.windows;
  if (engine.menu_window(1, main_window, main_title, main_items) == 0)
    engine.menu_window(31, main_window, main_title, main_items);
  ui_.keys.redraw_clock();
  clear_screen_rows(2, 23);
  draw_logo_panel();
}

void MainScreen::draw_title_line() {
  ui_.screen.set_text_attr(static_cast<uint8_t>(main_window.frame_attr));
  ui_.screen.set_cursor_pos(2, 24);
  ui_.screen.write_at_cursor(title_line);
}

void MainScreen::draw_logo_panel() {
  if (settings_.animation_delay < 0) {
    clear_screen_rows(18, 23);
    return;
  }
  WindowEngine& engine = ui_.windows;
  if (engine.menu_window(1, logo_panel, empty_title_, logo_items) == 0)
    engine.menu_window(31, logo_panel, empty_title_, logo_items);
}

void MainScreen::clear_screen_rows(int top, int bottom) { background_.clear_rows(ui_.screen, top, bottom); }

void MainScreen::loading_done() { wait_notice.resize(14); }

}  // namespace bl
