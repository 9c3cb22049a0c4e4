#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/video_memory.h"

namespace bl {

class Clock;

// The PC text screen: cell primitives, the video adapter and its colour rules, the
// cursor, and the small console layer (rectangles, cursor, text attribute, text output).
// Coordinates are 1-based. Writes outside the 80 x 25 screen are dropped and reads
// outside it give 0, so no caller can reach memory beyond the cells.
class Screen {
 public:
  Screen(VideoMemory& video, Console& console, Clock& clock);

  // Cell primitives.
  uint8_t get_char(int x, int y) const;
  uint8_t get_attr(int x, int y) const;
  void put_attr_raw(int x, int y, uint8_t attr);
  static uint8_t mono_attr(uint8_t attr);
  void put_attr(int x, int y, uint8_t attr);
  void put_cell(int x, int y, uint8_t attr, uint8_t ch);
  void put_char(int x, int y, uint8_t ch);
  void put_text(int x, int y, std::string_view s);  // stops at a NUL byte
  void put_chars(int x, int y, const uint8_t* s, int n);
  void shade_cell(int x, int y);
  static uint8_t shadow_attr(uint8_t attr);

  // Adapter and cursor.
  void detect_video();
  int16_t has_ega();
  void set_blink(bool on);
  void set_colour_mask(uint8_t mask);
  void set_cursor_shape(int16_t type);
  // The BIOS cursor lines for a cursor type on the present adapter (CX of interrupt 10h).
  uint16_t cursor_lines(int16_t type) const;

  int16_t adapter_type = 15;
  int16_t detected_type = 15;
  uint16_t screen_segment = 0xB800;
  bool blink_enabled = true;
  uint8_t colour_mask = 0xFF;
  int16_t cursor_type = 1;

  // Console operations. Rectangles are inclusive 1-based corners; a buffer holds
  // 2 x width x height bytes, each cell as character then attribute.
  void save_rect(int left, int top, int right, int bottom, uint8_t* buf) const;
  void restore_rect(int left, int top, int right, int bottom, const uint8_t* buf);
  void get_cursor_pos(int& x, int& y) const;
  void set_cursor_pos(int x, int y);
  void set_text_attr(uint8_t attr) { text_attr_ = attr; }
  uint8_t text_attr() const { return text_attr_; }
  uint8_t normal_attr() const { return normal_attr_; }
  void write_at_cursor(std::string_view text);
  // printf-style: %d, %ld, %u, %s, %c, %02X and the like.
  void write_format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void clear_screen();
  void reset_console_window();

  // Hands the cells to the terminal: at every key wait, and at most about every 30 ms
  // while long work draws (call present_if_due from such loops).
  void present();
  void present_if_due();

  VideoMemory& video() { return video_; }
  const VideoMemory& video() const { return video_; }

 private:
  VideoMemory& video_;
  Console& console_;
  Clock& clock_;
  uint8_t text_attr_ = 0x07;
  uint8_t normal_attr_ = 0x07;
  int64_t last_present_ms_ = 0;
};

// Copies src over the start of dest without its terminator; dest never grows.
void overlay_text(char* dest, const char* src);
void overlay_text(std::string& dest, std::string_view src);
// Cuts every trailing character with a code of 20h or below.
void trim_right(char* s);
void trim_right(std::string& s);

}  // namespace bl
