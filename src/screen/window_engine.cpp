/*
 * Turns one numeric operation code into the opening, choosing in or closing of a window. The base
 * class lays out, draws and takes down windows, choose reads the keys, and this layer cuts texts
 * at their NUL and shows failures on the error line. A window has to be opened before it can be
 * closed.
 */
#include "screen/window_engine.h"

#include <cstdio>

#include "platform/cp437.h"
#include "screen/ui.h"
#include "screen/window_op.h"

namespace bl {

using namespace window_op;

namespace {

// Texts end at their first NUL byte, as the program's C strings did.
std::string_view c_text(std::string_view s) {
  const size_t nul = s.find('\0');
  return nul == std::string_view::npos ? s : s.substr(0, nul);
}

}  // namespace

std::string first_items(std::string_view items, int n) {
  size_t end = 0;
  // With n = 2, "Open~Save~Quit~" gives "Open~Save~"; an n of 0 gives an empty text.
  for (int i = 0; i < n; ++i) {
    const size_t tilde = items.find('~', end);
    if (tilde == std::string_view::npos) return std::string(items);
    end = tilde + 1;
  }
  return std::string(items.substr(0, end));
}

WindowEngine::WindowEngine(Ui& ui) : WindowDrawing(ui.screen), ui_(ui) {}

int16_t WindowEngine::menu_window(int16_t op) {
  if (op <= 0) return set_adapter_type(op);
  // The order stays in force for later windows, and choose_loop reads it to decide how far an
  // arrow key steps.
  if (op == kItemsRowByRow) row_major_items = true;
  if (op == kItemsColumnByColumn) row_major_items = false;
  return 0;
}

int16_t WindowEngine::menu_window(int16_t op, WindowDesc& desc, std::string_view title,
                                  std::string_view items) {
  detect_once();
  switch (op) {
    case kOpen:
    case kLayOut:
      return open(op, desc, c_text(title), c_text(items));
    case kChoose:
    case kChooseConfirmed:
    case kPaintBar:
    case kRemoveBar:
    case kChooseReturningLeftRight:
    case kChooseReturningUpDown:
      return choose(op, desc);
    case kClose:
    case kCloseLeavingDrawn:
      return close(op, desc);
    default:
      return menu_window(op);
  }
}

int16_t WindowEngine::open(int16_t op, WindowDesc& d, std::string_view title,
                           std::string_view items) {
  const OpenResult r = open_window(op == kOpen, d, title, items);
  if (r.code == kTooWide) {
    char msg[48];
    std::snprintf(msg, sizeof msg, "Menu too wide[%3ld] for the screen", r.outer_width);
    show_error_line(msg);
  } else if (r.code == kTooLarge) {
    show_error_line("Menu buffer overflow - menu ingored");
  }
  return r.code;
}

int16_t WindowEngine::close(int16_t op, WindowDesc& d) {
  if (!d.is_open()) {
    show_error_line("Cannot close this window");
    // Both ways out return 0, so current = -1 is what tells the caller; choose treats it as no
    // position.
    d.current = -1;
    return 0;
  }
  close_window(op == kClose, d);
  return 0;
}

// Row 12 shows the message and waits for one key; the cells under it come back after.
void WindowEngine::show_error_line(std::string_view msg) {
  constexpr int kRow = 12, kLeft = 5, kRight = 75;
  Screen& s = ui_.screen;
  // 71 cells of two bytes each, character and attribute.
  uint8_t saved[(kRight - kLeft + 1) * 2];
  s.save_rect(kLeft, kRow, kRight, kRow, saved);

  static const std::string suffix = cp437("  ═\x10PRESS ANY KEY TO CONTINUE");
  int col = kLeft + 1;
  for (const char c : c_text(msg)) {
    // A message over 70 characters is cut at column 75, inside the saved stretch that is restored.
    if (col > kRight) break;
    s.put_cell(col++, kRow, 0x70, static_cast<uint8_t>(c));
  }
  for (const char c : suffix) {
    if (col > kRight) break;
    s.put_cell(col++, kRow, 0xF0, static_cast<uint8_t>(c));
  }
  ui_.messages.beep();
  // The key must be waited for before the restore, or the message would vanish unread.
  ui_.keys.get_key();
  s.restore_rect(kLeft, kRow, kRight, kRow, saved);
}

}  // namespace bl
