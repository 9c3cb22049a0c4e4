#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/window_desc.h"

namespace bl {

struct Ui;

// The one window engine: opens (lays out, colours, saves and draws), chooses in and
// closes every window of the program through menu_window's operation codes, named in
// screen/window_op.h.
// Texts are code page 437 byte strings; an item text lists items each ended by '~'.
// The first n items of an item text (each ended by '~'); all of it when it has fewer.
std::string first_items(std::string_view items, int n);

class WindowEngine {
 public:
  explicit WindowEngine(Ui& ui);

  int16_t menu_window(int16_t op, WindowDesc& desc, std::string_view title,
                      std::string_view items);
  // The operations that use no descriptor: op <= 0, 101 and 102.
  int16_t menu_window(int16_t op);

  int16_t item_row(const WindowDesc& desc, int n) const;
  int16_t item_col(const WindowDesc& desc, int n) const;
  void paint_item(int mode, WindowDesc& desc);

  // The one-line error display on row 12 ("Menu too wide[xxx] for the screen", ...).
  void show_error_line(std::string_view msg);

  std::array<uint8_t, 8> scheme_colours{0x9F, 0xF9, 0x8F, 0x4B, 0x17, 0x1B, 0x2E, 0x4F};
  bool row_major_items = true;
  bool has_mouse = false;  // frames carry the mouse mark in their top border
  // Hot-letter tables of the window last chosen in (entries 1..199).
  std::array<int16_t, 200> hot_char{};
  std::array<int16_t, 200> hot_pos{};
  bool hot_keys_stale = true;
  static constexpr int kMaxItems = 199;  // capacity of the hot tables; items beyond are cut

 private:
  void first_detection();
  int16_t set_adapter_type(int16_t op);
  void derive_colours(WindowDesc& d) const;
  void lay_out(WindowDesc& d, std::string_view title, std::string_view items) const;
  int16_t open(int16_t op, WindowDesc& d, std::string_view title, std::string_view items);
  void draw_frame(const WindowDesc& d, std::string_view title);
  void draw_shadow(const WindowDesc& d);
  void draw_interior(const WindowDesc& d, std::string_view items);
  int items_per_row(const WindowDesc& d) const;
  int16_t close(int16_t op, WindowDesc& d);

  // Choosing (window_choose.cpp).
  int16_t choose(int16_t op, WindowDesc& d);
  int16_t choose_loop(int16_t op, WindowDesc& d, int count);
  void scan_hot_letters(const WindowDesc& d, int count);
  bool selectable(int n, int count) const;
  void paint_bar(WindowDesc& d);

  Ui& ui_;
  bool detected_ = false;
};

}  // namespace bl
