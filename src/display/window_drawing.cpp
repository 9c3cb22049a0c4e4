/*
 * Opens and closes text windows over the cells of a Screen. Opening settles the colours, measures
 * the items, moves the window onto the screen and saves the cells beneath before it draws frame,
 * shadow and interior; closing puts those cells back. What one window needs travels in its
 * WindowDesc, while the colour scheme, mouse flag and item order are shared by all windows.
 * Overlapping windows have to be closed in reverse order of opening, because each restores the
 * cells it found.
 */
#include "display/window_drawing.h"

#include <algorithm>

#include "display/screen.h"

namespace bl {

namespace {

// The ten border styles: top-left, top-right, bottom-left, bottom-right, horizontal, vertical.
constexpr uint8_t kBorders[10][6] = {
    {' ', ' ', ' ', ' ', ' ', ' '},
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
    {0x80, 0x81, 0x83, 0x82, 0x84, 0x85},
    {0x86, 0x87, 0x89, 0x88, 0x8A, 0x8B},
    {0x8C, 0x8D, 0x8F, 0x8E, 0x90, 0x91},
    {0x92, 0x93, 0x95, 0x94, 0x96, 0x97},
    {0x98, 0x99, 0x9B, 0x9A, 0x9C, 0x9D},
    {0x9E, 0x9F, 0xA1, 0xA0, 0xA2, 0xA3},
};

constexpr uint8_t kMouseMark = 0xFE;

// One saved screen is one block of at most 64 KiB, as a DOS allocation would be.
constexpr long kMaxSavedBytes = 65535;

// Keeps a long from wrapping when it is stored in a 16-bit field: 40000 becomes 32767, not a
// negative number.
int16_t clamp16(long v) {
  return static_cast<int16_t>(std::clamp<long>(v, INT16_MIN, INT16_MAX));
}

// Styles outside 0..21 are drawn as a bare window (no frame, no shadow).
int16_t effective_style(int16_t style) { return (style < 0 || style > 21) ? 21 : style; }
// Integer division gives 1 for the framed styles 0 to 19 and 0 for styles 20 and 21.
int frame_of(int16_t style) { return 1 - effective_style(style) / 20; }
// Style 20 has no frame, yet its shadow needs one more column and row in the saved area.
int extra_of(int16_t style) { return effective_style(style) == 20 ? 1 : 0; }
bool has_shadow(int16_t style) {
  const int16_t s = effective_style(style);
  return s >= 10 && s <= 20;
}

// The rectangle a window saves: frame plus shadow place, or the bare window.
struct Area {
  int left, top, right, bottom;
  long cells() const { return long(right - left + 1) * long(bottom - top + 1); }
  bool valid() const { return right >= left && bottom >= top; }
};

Area saved_area(const WindowDesc& d) {
  const int f = frame_of(d.style);
  const int e = extra_of(d.style);
  // The corners are inclusive. A framed window at column 10 with width 20 has its right border at
  // 31 and its shadow at 32, and 10 + 20 + 3 - 1 = 32. Framed styles without a shadow save that
  // extra column and row too.
  return {d.x, d.y, d.x + d.width + 3 * f + e - 1, d.y + d.rows + 3 * f + e - 1};
}

}  // namespace

WindowDrawing::WindowDrawing(Screen& screen) : screen_(screen) {}

// The adapter is detected before the first window; the type set before stays masked.
void WindowDrawing::detect_once() {
  if (detected_) return;
  detected_ = true;
  Screen& s = screen_;
  s.detect_video();
  // The types 0, 3 and 15 nest as bit masks, so the AND keeps the lower one: 15 takes whatever was
  // detected, and 0 stays monochrome.
  s.adapter_type = static_cast<int16_t>(s.adapter_type & s.detected_type);
}

int16_t WindowDrawing::set_adapter_type(int16_t op) {
  detected_ = true;
  Screen& s = screen_;
  s.detect_video();
  // op 0 forces type 0; op 1 gives a mask of all ones and so the detected type; op -3 allows at
  // most type 3.
  s.adapter_type = static_cast<int16_t>((-int(op)) & s.detected_type);
  return s.adapter_type;
}

void WindowDrawing::derive_colours(WindowDesc& d) const {
  const Screen& s = screen_;
  if (d.fill_attr > 255) {
    // slot() keeps the low three bits, so 256 + n selects slot n. With 9Fh the frame is 9Fh, text
    // and fill become 97h to differ from it, and the bar is F9h. The mark in fill_attr is
    // overwritten, so a later change of the scheme reaches this window only if the mark is set
    // again.
    const uint8_t b = colours.slot(d.fill_attr);
    const int bg = b & 0xF0;
    d.frame_attr = static_cast<int16_t>(bg | (bg == 0xF0 ? 0x00 : 0x0F));
    d.text_attr = (b == d.frame_attr) ? (b ^ 0x08) : b;
    d.fill_attr = d.text_attr;
    d.bar_attr = static_cast<int16_t>(((b & 0x0F) << 4) | (b >> 4));
  }
  if (d.frame_attr == 0) {
    d.frame_attr = 0x7F;
    d.text_attr = 0x70;
    d.fill_attr = 0x70;
    d.bar_attr = 0x0F;
  }
  int16_t* attrs[] = {&d.frame_attr, &d.fill_attr, &d.text_attr, &d.bar_attr};
  if (s.adapter_type == 0) {
    for (int16_t* a : attrs) *a = Screen::mono_attr(static_cast<uint8_t>(*a));
    // Without this the bar could vanish: 4Fh gives text 47h and bar F4h, and both map to 78h.
    if (d.text_attr & 0x70) d.bar_attr = 0x0F;
  }
  if (!s.blink_enabled && s.adapter_type < 4)
    for (int16_t* a : attrs) *a = static_cast<int16_t>(*a & 0x7F);
  for (int16_t* a : attrs) *a = static_cast<int16_t>(*a & s.colour_mask);
}

// Count, item width and window width; the item list is cut at the hot tables' capacity.
void WindowDrawing::lay_out(WindowDesc& d, std::string_view title, std::string_view items) const {
  long count = 0, widest = 0, run = 0;
  for (const char c : items) {
    if (count >= kMaxItems) break;
    if (c == '~') {
      ++count;
      widest = std::max(widest, run);
      run = 0;
    } else {
      ++run;
    }
  }
  d.count = static_cast<int16_t>(count);
  d.item_width = clamp16(widest);
  d.frame = static_cast<int16_t>(frame_of(d.style));
  const long rows = std::max<long>(d.rows, 1);
  // Columns are one cell apart, with no gap after the last. Three items of at most 7 characters on
  // 2 rows need 2 columns: 2 * 8 - 1 = 15. Text after the last '~' is not an item and adds
  // nothing.
  long width = ((count - 1) / rows + 1) * (widest + 1) - 1;
  const long title_width = static_cast<long>(title.size()) + 2;
  if (title_width >= width) width = title_width;
  d.width = clamp16(width);
}

WindowDrawing::OpenResult WindowDrawing::open_window(bool draw, WindowDesc& d,
                                                     std::string_view title,
                                                     std::string_view items) {
  derive_colours(d);
  lay_out(d, title, items);
  const int f = d.frame;
  // For a framed window this is the width with both borders but without the shadow, so an inner
  // width of 77 gives 79 and still fits.
  const long w = long(d.width) + 3 * f - 1;
  if (w > 79) return {kTooWide, w};
  // Moved so that the shadow column ends at 78, but never past column 1: the widest
  // windows that fit (a 77-character message line) stay whole on the screen.
  if (d.x + d.width + 3 * f - 1 > 80) d.x = static_cast<int16_t>(std::max(79 - d.width - 3 * f, 1));
  if (d.y + d.rows + 3 * f - 1 > 25) d.y = clamp16(26L - d.rows - 3 * f);
  // Without draw the descriptor still comes back with its colours, size and final place, but
  // nothing is saved or drawn.
  if (!draw) return {kOpened, w};

  const Area area = saved_area(d);
  if (!area.valid() || area.cells() * 2 > kMaxSavedBytes) return {kTooLarge, w};
  int cx = 1, cy = 1;
  screen_.get_cursor_pos(cx, cy);
  d.saved_cursor_x = static_cast<int16_t>(cx);
  d.saved_cursor_y = static_cast<int16_t>(cy);
  // This is the start-up attribute, not the current one, so closing the window returns text output
  // to normal colours.
  d.saved_attr = screen_.normal_attr();
  d.saved_screen.assign(static_cast<size_t>(area.cells() * 2), 0);
  screen_.save_rect(area.left, area.top, area.right, area.bottom, d.saved_screen.data());
  // Opened again while open (no close between) counts once.
  const bool on_row_1 = area.top == 1;
  if (on_row_1 != d.on_row_1) screen_.video().windows_on_row_1 += on_row_1 ? 1 : -1;
  d.on_row_1 = on_row_1;

  if (f == 1) draw_frame(d, title);
  if (has_shadow(d.style)) draw_shadow(d);
  draw_interior(d, items);

  d.current = 0;
  hot_keys_stale = true;
  // The cursor is hidden here; close_window restores its position but not its shape.
  screen_.set_cursor_shape(0);
  return {kOpened, w};
}

void WindowDrawing::draw_frame(const WindowDesc& d, std::string_view title) {
  Screen& s = screen_;
  int style = effective_style(d.style);
  if (style > 9) style -= 10;
  // Folds styles 4 to 9 onto 1 to 3 on lower adapter types: style 8 becomes 8 - 3 * 2 = 2. Style 0
  // stays 0, as -1 / 3 is 0.
  if (s.adapter_type < 7) style -= 3 * ((style - 1) / 3);
  const uint8_t* b = kBorders[std::clamp(style, 0, 9)];
  const auto attr = static_cast<uint8_t>(d.frame_attr);
  const int top = d.y, bottom = d.y + d.rows + 1, right = d.x + d.width + 1;

  s.put_cell(d.x, top, attr, b[0]);
  int col = d.x + 1;
  int horizontals = d.width;
  if (has_mouse && d.width > 0) {
    s.put_cell(col++, top, attr, kMouseMark);
    --horizontals;
  }
  for (int i = 0; i < horizontals; ++i) s.put_cell(col++, top, attr, b[4]);
  s.put_cell(right, top, attr, b[1]);

  s.put_cell(d.x, bottom, attr, b[2]);
  for (int i = 0; i < d.width; ++i) s.put_cell(d.x + 1 + i, bottom, attr, b[4]);
  s.put_cell(right, bottom, attr, b[3]);

  for (int y = top + 1; y < bottom; ++y) {
    s.put_cell(d.x, y, attr, b[5]);
    s.put_cell(right, y, attr, b[5]);
  }
  // Drawn last, over the border. lay_out allowed the title two extra cells, so the mouse mark at x
  // + 1 and one cell before the right corner stay free.
  for (size_t i = 0; i < title.size(); ++i)
    s.put_cell(d.x + 2 + static_cast<int>(i), top, attr, static_cast<uint8_t>(title[i]));
}

// One column right of the window and one row below it, shifted one cell down and right.
void WindowDrawing::draw_shadow(const WindowDesc& d) {
  Screen& s = screen_;
  const int f = d.frame;
  const int column = d.x + d.width + 2 * f;
  const int row = d.y + d.rows + 2 * f;
  // This loop stops above the shadow row, since the next one shades the corner and a second
  // shading would change it again.
  for (int y = d.y + 1; y <= row - 1; ++y) s.shade_cell(column, y);
  for (int x = d.x + 1; x <= column; ++x) s.shade_cell(x, row);
}

void WindowDrawing::draw_interior(const WindowDesc& d, std::string_view items) {
  Screen& s = screen_;
  const int f = d.frame;
  const auto fill = static_cast<uint8_t>(d.fill_attr);
  for (int y = d.y + f; y < d.y + f + d.rows; ++y)
    for (int x = d.x + f; x < d.x + f + d.width; ++x) s.put_cell(x, y, fill, ' ');

  const auto text = static_cast<uint8_t>(d.text_attr);
  size_t pos = 0;
  for (int n = 1; n <= d.count; ++n) {
    const size_t end = items.find('~', pos);
    if (end == std::string_view::npos) break;
    const int col = item_col(d, n), row = item_row(d, n);
    for (size_t i = pos; i < end; ++i)
      s.put_cell(col + static_cast<int>(i - pos), row, text, static_cast<uint8_t>(items[i]));
    pos = end + 1;
  }
}

int WindowDrawing::items_per_row(const WindowDesc& d) const {
  // The added 1 stands for the gap that the last column lacks: width 15 with items of 7 gives 16 /
  // 8 = 2.
  return std::max(1, (d.width + 1) / (d.item_width + 1));
}

int16_t WindowDrawing::item_row(const WindowDesc& d, int n) const {
  const int rows = std::max<int>(d.rows, 1);
  // n counts from 1. With 2 rows, item 3 heads the second column; in row-major order with 2 items
  // per row it starts the second row. item_col must follow the same order.
  const int index = row_major_items ? (n - 1) / items_per_row(d) : (n - 1) % rows;
  return clamp16(long(d.y) + d.frame + index);
}

int16_t WindowDrawing::item_col(const WindowDesc& d, int n) const {
  const int rows = std::max<int>(d.rows, 1);
  const int index = row_major_items ? (n - 1) % items_per_row(d) : (n - 1) / rows;
  return clamp16(long(d.x) + d.frame + long(index) * (d.item_width + 1));
}

void WindowDrawing::close_window(bool restore, WindowDesc& d) {
  const Area area = saved_area(d);
  // A descriptor changed while open no longer matches its saved block; restoring it
  // would write the wrong cells, so it is only dropped.
  if (restore && area.valid() && size_t(area.cells() * 2) == d.saved_screen.size())
    screen_.restore_rect(area.left, area.top, area.right, area.bottom, d.saved_screen.data());
  if (d.on_row_1) --screen_.video().windows_on_row_1;
  d.on_row_1 = false;
  // An empty block is what is_open tests, so this marks the window closed even when nothing was
  // restored.
  d.saved_screen.clear();
  d.saved_screen.shrink_to_fit();
  hot_keys_stale = true;
  screen_.set_cursor_pos(d.saved_cursor_x, d.saved_cursor_y);
  screen_.set_text_attr(static_cast<uint8_t>(d.saved_attr));
}

}  // namespace bl
