#pragma once
#include <gtest/gtest.h>

#include <string>

#include "input/hot_keys.h"
#include "platform/cp437.h"
#include "screen/ui.h"
#include "support/test_platform.h"

namespace bl::test {

// Looks at the screen while the program waits: the key wait asks the mouse on every
// pass, so a mouse that never reports an event sees each state of a wait.
// A fresh interaction core on the test platform.
struct UiTest : ::testing::Test {
  TestPlatform tp;
  Ui ui{tp.platform()};
  VideoMemory& video = ui.video;

  std::string row(int y, int from = 1, int to = 80) const { return row_text(ui.video, y, from, to); }
  uint8_t ch(int x, int y) const { return ui.video.at(x, y).ch; }
  uint8_t attr(int x, int y) const { return attr_at(ui.video, x, y); }

  // Fills the screen with distinct characters and attributes, so that any cell a
  // window leaves behind shows.
  void fill_pattern() {
    for (int y = 1; y <= kScreenRows; ++y)
      for (int x = 1; x <= kScreenColumns; ++x)
        ui.video.at(x, y) = Cell{static_cast<uint8_t>('A' + (x + y) % 26),
                                 static_cast<uint8_t>(0x10 + (x * 7 + y) % 0x60)};
  }
};

// Cells that differ between two screens.
inline int changed_cells(const VideoMemory& a, const VideoMemory& b) {
  int n = 0;
  for (size_t i = 0; i < a.cells.size(); ++i) n += a.cells[i] == b.cells[i] ? 0 : 1;
  return n;
}

// The same, leaving out the clock's cells (row 1, columns 59-75), which every key wait
// keeps current.
inline int changed_outside_clock(const VideoMemory& a, const VideoMemory& b) {
  int n = changed_cells(a, b);
  for (int x = 59; x <= 75; ++x) n -= a.at(x, 1) == b.at(x, 1) ? 0 : 1;
  return n;
}

}  // namespace bl::test
