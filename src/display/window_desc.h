#pragma once
#include <cstdint>
#include <vector>

namespace bl {

// The descriptor of every window, menu, dialog frame and message box.
struct WindowDesc {
  int16_t style = 0;  // 0-9 framed, 10-19 framed with shadow, 20 no frame + shadow, 21 bare
  int16_t x = 1;
  int16_t y = 1;
  int16_t rows = 1;
  int16_t frame_attr = 0;
  int16_t fill_attr = 0;  // 256 + n: derive all four colours from colour-scheme slot n
  int16_t text_attr = 0;
  int16_t bar_attr = 0;
  int16_t frame = 0;
  int16_t width = 0;
  int16_t count = 0;
  int16_t item_width = 0;
  std::vector<uint8_t> saved_screen;  // the cells under the open window; empty when closed
  int16_t current = 0;
  int16_t last = 0;
  int16_t saved_cursor_x = 0;
  int16_t saved_cursor_y = 0;
  int16_t saved_attr = 0;
  bool on_row_1 = false;  // open and standing on row 1 (counted in the video memory)

  bool is_open() const { return !saved_screen.empty(); }
};

// Slot mark for fill_attr.
inline constexpr int16_t slot_mark(int slot) { return static_cast<int16_t>(256 + slot); }

// The style and place of a window, by name at the call:
//   window_at({.style = 11, .x = 30, .y = 12, .rows = 2, .fill_attr = slot_mark(0)})
// fill_attr 0 leaves the colours to be set.
struct WindowPlace {
  int16_t style = 0;
  int16_t x = 1;
  int16_t y = 1;
  int16_t rows = 1;
  int16_t fill_attr = 0;
};

// A window level opened from item n of a one-column window stands right of it, over its
// right frame, with its first item level with item n.
inline int16_t column_beside(const WindowDesc& from) { return static_cast<int16_t>(from.x + from.width + 1); }
inline int16_t row_level_with(const WindowDesc& from, int item) { return static_cast<int16_t>(from.y + item - 1); }

// A closed window at its place.
inline WindowDesc window_at(const WindowPlace& place) {
  WindowDesc d;
  d.style = place.style;
  d.x = place.x;
  d.y = place.y;
  d.rows = place.rows;
  d.fill_attr = place.fill_attr;
  return d;
}

}  // namespace bl
