#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "display/window_drawing.h"

namespace bl {

struct Ui;

// The one window engine: opens (lays out, colours, saves and draws), chooses in and
// closes every window of the program through menu_window's operation codes, named in
// screen/window_op.h.
// Texts are code page 437 byte strings; an item text lists items each ended by '~'.
// The first n items of an item text (each ended by '~'); all of it when it has fewer.
std::string first_items(std::string_view items, int n);

// The drawing is WindowDrawing's; this layer adds choosing and the error line, which
// wait for keys.
class WindowEngine : public WindowDrawing {
 public:
  explicit WindowEngine(Ui& ui);

  int16_t menu_window(int16_t op, WindowDesc& desc, std::string_view title,
                      std::string_view items);
  // The operations that use no descriptor: op <= 0, 101 and 102.
  int16_t menu_window(int16_t op);

  void paint_item(int mode, WindowDesc& desc);

  // The one-line error display on row 12 ("Menu too wide[xxx] for the screen", ...).
  void show_error_line(std::string_view msg);

  // Hot-letter tables of the window last chosen in (entries 1..199).
  std::array<int16_t, 200> hot_char{};
  std::array<int16_t, 200> hot_pos{};

 private:
  int16_t open(int16_t op, WindowDesc& d, std::string_view title, std::string_view items);
  int16_t close(int16_t op, WindowDesc& d);

  // Choosing (window_choose.cpp).
  int16_t choose(int16_t op, WindowDesc& d);
  int16_t choose_loop(int16_t op, WindowDesc& d, int count);
  void scan_hot_letters(const WindowDesc& d, int count);
  bool selectable(int n, int count) const;
  void paint_bar(WindowDesc& d);

  Ui& ui_;
};

}  // namespace bl
