#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "display/colour_scheme.h"
#include "display/window_desc.h"

namespace bl {

class Screen;

// What opening and closing a window does to the cells: colours derived from the slots
// and the adapter, the layout of the items, the saved rectangle, frame, shadow and
// interior. It waits for no key; the window engine above it reports its errors.
class WindowDrawing {
 public:
  explicit WindowDrawing(Screen& screen);

  int16_t item_row(const WindowDesc& desc, int n) const;
  int16_t item_col(const WindowDesc& desc, int n) const;

  ColourScheme colours;
  bool row_major_items = true;
  bool has_mouse = false;  // frames carry the mouse mark in their top border
  // A window was opened or closed since the hot-letter tables were made.
  bool hot_keys_stale = true;
  static constexpr int kMaxItems = 199;  // capacity of the hot tables; items beyond are cut

 protected:
  static constexpr int16_t kOpened = 0;
  static constexpr int16_t kTooWide = 2;
  static constexpr int16_t kTooLarge = 3;  // the saved rectangle would exceed one block
  struct OpenResult {
    int16_t code;
    long outer_width;  // frame and shadow included
  };

  void detect_once();
  int16_t set_adapter_type(int16_t op);
  // Without draw only the colours and the layout are derived.
  OpenResult open_window(bool draw, WindowDesc& d, std::string_view title, std::string_view items);
  // d must be open; without restore the window stays drawn.
  void close_window(bool restore, WindowDesc& d);
  int items_per_row(const WindowDesc& d) const;

  Screen& screen_;

 private:
  void derive_colours(WindowDesc& d) const;
  void lay_out(WindowDesc& d, std::string_view title, std::string_view items) const;
  void draw_frame(const WindowDesc& d, std::string_view title);
  void draw_shadow(const WindowDesc& d);
  void draw_interior(const WindowDesc& d, std::string_view items);

  bool detected_ = false;
};

}  // namespace bl
