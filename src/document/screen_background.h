#pragma once
#include <cstdint>

#include "display/screen.h"

namespace bl {

// The main screen's shaded background. The page drawing sets background_char to a blank
// while it clears its own area and then puts the shading back.
struct ScreenBackground {
  uint8_t background_char = 0xB0;  // ░
  uint8_t background_attr = 0x8F;  // the main window's text colour once the colours are applied

  // Columns 2-78 of rows top..bottom become the background (inside the main frame).
  void clear_rows(Screen& screen, int top, int bottom) const {
    for (int y = top; y <= bottom; ++y)
      for (int x = 2; x <= 78; ++x) screen.put_cell(x, y, background_attr, background_char);
  }
};

}  // namespace bl
