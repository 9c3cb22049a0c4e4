#pragma once
#include <string>

#include "platform/cp437.h"
#include "display/window_desc.h"

namespace bl {

// The page window: a framed window with shadow at column 2, row 3, 20 rows, colour
// slot 5 (View). Its 73-character title carries the open file's path.
struct PageWindow {
  PageWindow() : desc(window_at({.style = 11, .x = 2, .y = 3, .rows = 20, .fill_attr = slot_mark(5)})) {
    title = cp437("┤ FILE═\x10");
    for (int i = 0; i < 65; ++i) title += '\xC4';
  }
  WindowDesc desc;
  std::string title;
  std::string items = " ~";
  int16_t origin_x = 2;  // the page view's origin: the window's x and y + 1
  int16_t origin_y = 4;
};

}  // namespace bl
