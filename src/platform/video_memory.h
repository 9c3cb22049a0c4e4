#pragma once
#include <array>
#include <cstdint>

namespace bl {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

// One cell of the PC text screen: a code page 437 character and its attribute
// (bits 0-3 foreground with intensity, 4-6 background, 7 blink or bright background).
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The "video memory": the single source of truth for what the terminal shows.
// Coordinates are 1-based (column 1..80, row 1..25), as everywhere in the program.
struct VideoMemory {
  std::array<Cell, kScreenColumns * kScreenRows> cells{};
  int cursor_x = 1;
  int cursor_y = 1;
  int cursor_shape = 1;  // 0 hidden, 1 underline (overtype), 2 block (insert)
  bool blink = true;     // bit 7 blinks; false: bit 7 gives a bright background
  // Open windows that stand on row 1. A terminal one row short shows rows 2-25 (all but
  // the main window's top border) while there are none, and rows 1-24 while there are.
  int windows_on_row_1 = 0;

  static bool in_range(int x, int y) {
    return x >= 1 && x <= kScreenColumns && y >= 1 && y <= kScreenRows;
  }
  Cell& at(int x, int y) { return cells[(y - 1) * kScreenColumns + (x - 1)]; }
  const Cell& at(int x, int y) const { return cells[(y - 1) * kScreenColumns + (x - 1)]; }
};

}  // namespace bl
