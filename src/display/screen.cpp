/*
 * Works on cells in a VideoMemory that the caller owns; the terminal sees nothing until present
 * hands them to the Console. Writes by position end in put_char and put_attr_raw, which drop
 * places off the screen, while put_attr first maps the colour for a monochrome adapter. Text
 * output shares the cursor kept in the video memory and the current text attribute.
 */
#include "display/screen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"

namespace bl {

Screen::Screen(VideoMemory& video, Console& console, Clock& clock)
    : video_(video), console_(console), clock_(clock) {
  // The top bit is dropped, so 9Fh under the cursor gives a normal attribute of 1Fh.
  normal_attr_ = video_.at(video_.cursor_x, video_.cursor_y).attr & 0x7F;
  text_attr_ = normal_attr_;
}

uint8_t Screen::get_char(int x, int y) const {
  return VideoMemory::in_range(x, y) ? video_.at(x, y).ch : 0;
}

uint8_t Screen::get_attr(int x, int y) const {
  return VideoMemory::in_range(x, y) ? video_.at(x, y).attr : 0;
}

void Screen::put_attr_raw(int x, int y, uint8_t attr) {
  if (VideoMemory::in_range(x, y)) video_.at(x, y).attr = attr;
}

// Colour attributes collapse to the four a monochrome adapter can show; black and grey
// combinations keep their meaning without the blink bit.
uint8_t Screen::mono_attr(uint8_t a) {
  const int fg = a & 0x07;
  const int bg = a & 0x70;
  const bool colour = (fg != 0 && fg != 7) || (bg != 0 && bg != 0x70);
  if (!colour) return a & 0x7F;
  // 1Fh has no 40h bit but is bright, so it becomes 0Fh; 4Bh has both the 40h and the 08h bit and
  // becomes 70h.
  if (a & 0x40) return (a & 0x08) ? 0x70 : 0x78;
  return (a & 0x08) ? 0x0F : 0x07;
}

void Screen::put_attr(int x, int y, uint8_t attr) {
  put_attr_raw(x, y, adapter_type == 0 ? mono_attr(attr) : attr);
}

void Screen::put_cell(int x, int y, uint8_t attr, uint8_t ch) {
  put_char(x, y, ch);
  put_attr(x, y, attr);
}

void Screen::put_char(int x, int y, uint8_t ch) {
  if (VideoMemory::in_range(x, y)) video_.at(x, y).ch = ch;
}

void Screen::put_text(int x, int y, std::string_view s) {
  for (size_t i = 0; i < s.size() && s[i] != '\0'; ++i)
    put_char(x + static_cast<int>(i), y, static_cast<uint8_t>(s[i]));
}

void Screen::put_chars(int x, int y, const uint8_t* s, int n) {
  for (int i = 0; i < n; ++i) put_char(x + i, y, s[i]);
}

// The old background becomes the foreground on black; a cell without background dims.
uint8_t Screen::shadow_attr(uint8_t a) {
  // 1Fh turns into 01h and 0Fh into 07h. Shading is not repeatable: a second pass takes that 01h
  // on to 08h.
  if (a > 0x0F) return a >> 4;
  if (a & 0x08) return a & 0x07;
  return 0x08;
}

void Screen::shade_cell(int x, int y) { put_attr(x, y, shadow_attr(get_attr(x, y))); }

void Screen::detect_video() {
  // Both 30h bits set mean a monochrome adapter. An EGA found below raises the type to 15 but
  // leaves the segment as chosen here.
  const bool mono = (console_.equipment_word() & 0x30) == 0x30;
  screen_segment = mono ? 0xB000 : 0xB800;
  detected_type = mono ? 0 : 3;
  if (const int16_t ega = has_ega(); ega != 0) detected_type = ega;
}

int16_t Screen::has_ega() { return console_.ega_present() ? 15 : 0; }

void Screen::set_blink(bool on) {
  blink_enabled = on;
  video_.blink = on;
}

void Screen::set_colour_mask(uint8_t mask) { colour_mask = mask; }

void Screen::set_cursor_shape(int16_t type) {
  if (type < 0 || type > 2) return;
  cursor_type = type;
  video_.cursor_shape = type;
}

uint16_t Screen::cursor_lines(int16_t type) const {
  const bool mono = adapter_type == 0;
  switch (type) {
    case 0: return 0x2000;
    case 1: return mono ? 0x0B0C : 0x0607;
    case 2: return mono ? 0x000C : 0x0007;
    default: return 0;
  }
}

void Screen::save_rect(int left, int top, int right, int bottom, uint8_t* buf) const {
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      *buf++ = get_char(x, y);
      *buf++ = get_attr(x, y);
    }
}

void Screen::restore_rect(int left, int top, int right, int bottom, const uint8_t* buf) {
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      put_char(x, y, buf[0]);
      // Written raw, since put_attr on a monochrome adapter would remap the saved byte instead of
      // returning it unchanged.
      put_attr_raw(x, y, buf[1]);
      buf += 2;
    }
}

void Screen::get_cursor_pos(int& x, int& y) const {
  x = video_.cursor_x;
  y = video_.cursor_y;
}

void Screen::set_cursor_pos(int x, int y) {
  video_.cursor_x = x;
  video_.cursor_y = y;
}

// Text output as a console does it: from the cursor, wrapping at column 80; what would
// run past the bottom row is dropped.
void Screen::write_at_cursor(std::string_view text) {
  for (const char c : text) {
    if (c == '\0') break;
    if (video_.cursor_y > kScreenRows) break;
    put_char(video_.cursor_x, video_.cursor_y, static_cast<uint8_t>(c));
    put_attr_raw(video_.cursor_x, video_.cursor_y, text_attr_);
    // A character at column 80 of row 25 moves the cursor to row 26, which ends the loop; the row
    // is then set back to 25. Nothing scrolls, and a line feed is stored as a glyph.
    if (++video_.cursor_x > kScreenColumns) {
      video_.cursor_x = 1;
      ++video_.cursor_y;
    }
  }
  if (video_.cursor_y > kScreenRows) video_.cursor_y = kScreenRows;
}

void Screen::write_format(const char* format, ...) {
  char buf[512];
  va_list args;
  va_start(args, format);
  // Output beyond 511 characters is cut, as the last byte holds the terminator.
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  write_at_cursor(buf);
}

void Screen::clear_screen() {
  for (auto& cell : video_.cells) cell = Cell{' ', text_attr_};
  set_cursor_pos(1, 1);
}

void Screen::reset_console_window() {}

void Screen::present() {
  console_.present(video_);
  last_present_ms_ = clock_.milliseconds();
}

void Screen::present_if_due() {
  if (clock_.milliseconds() - last_present_ms_ >= 30) present();
}

void overlay_text(char* dest, const char* src) {
  while (*dest != '\0' && *src != '\0') *dest++ = *src++;
}

// A NUL in either string also ends the copy; "XY" over "abcdef" gives "XYcdef".
void overlay_text(std::string& dest, std::string_view src) {
  for (size_t i = 0; i < dest.size() && i < src.size() && src[i] != '\0' && dest[i] != '\0'; ++i)
    dest[i] = src[i];
}

// Without the cast, codes from 80h up would be negative where char is signed, and would be cut as
// well.
void trim_right(char* s) {
  size_t n = std::strlen(s);
  while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= 0x20) --n;
  s[n] = '\0';
}

void trim_right(std::string& s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.pop_back();
}

}  // namespace bl
