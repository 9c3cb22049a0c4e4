#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "options/settings.h"
#include "document/current_file.h"
#include "document/page_window.h"

namespace bl {

struct Ui;

inline constexpr int kPageBytes = CurrentFile::kPageBytes;
inline constexpr int kLineBytes = 16;
inline constexpr int kPageLines = 20;
inline constexpr int kPageLineLength = 74;

// One line of the page: offset, separator, 16 hexadecimal pairs with a separator behind
// every fourth, a blank, then the bytes themselves.
using PageLine = std::array<uint8_t, kPageLineLength>;

// Offsets from here on have 9 digits or more: decimal ones, and hexadecimal ones shown
// with the option /XY.
inline constexpr int64_t kElidedOffsets = 100'000'000;
inline constexpr int64_t kElidedHexOffsets = 0x1'0000'0000;
int64_t elided_offsets(bool hex);

// The 8 characters in front of the separator. Offsets up to 99 999 999 are "%7ld " (an
// eight-digit one fills all eight); a larger offset has no room for all its digits, so it
// shows "»" and its last 7 digits: never a wrong number, never over the separator. In
// hexadecimal the same with "%07lX " (upper-case digits, zero-padded so that they never
// pass for decimal ones) and the limit 0x100000000.
std::string format_line_offset(int64_t offset, bool hex = false);
// The low digits alone would be ambiguous (104979472 and 4294979472 both end in 4979472),
// so a file with such offsets shows its page's first offset in full on the top frame:
// "┤ OFFSET═►4294979472 ├", the number as wide as the file's size needs ("0x..." in
// hexadecimal). Empty for a smaller file, whose lines show their offsets whole.
std::string offset_box(int64_t page_offset, int64_t file_size, bool hex = false);
// The number behind "LAST FOUND AT═►" and the frame's "├" that ends the search line: the
// nine columns there, wider for a longer number, and always a blank before the "├" so
// that the number never touches the frame.
std::string last_found_field(const std::string& number);
// Bytes beyond n (the file's last line) are blank; all five separators stay.
PageLine build_page_line(int64_t offset, const uint8_t* bytes, int n, bool hex = false);

// Decimal digits of a non-negative value (1 for 0).
int decimal_digits(int64_t value);

// The page window's contents: the 20 x 16 dump, the search line on its bottom frame and
// the go-to field.
class PageView {
 public:
  PageView(Ui& ui, Settings& settings, CurrentFile& file, PageWindow& window);

  // Reads and draws the page at page_offset unless it is the page already shown and the
  // file has not changed since.
  void draw_page();
  // The page window was drawn over, or its page is wanted from the file again: the next
  // draw_page reads and draws it.
  void invalidate() { shown_offset_ = kNoPage; }
  int64_t shown_offset() const { return shown_offset_; }  // kNoPage: drawn at the next draw_page
  // "SEARCH FOR" and "LAST FOUND AT" on the bottom frame.
  void draw_search_status();
  // Lets the user type a new page_offset; no range is checked here.
  void go_to_offset();

  // The go-to field's width: 7, or as many characters as the file's largest offset needs
  // in either form.
  int16_t go_to_width() const;
  uint8_t page_attr() const;
  // Every interior cell in the page colour: no match, changed byte or cursor stays marked.
  void reset_colours();
  // The page window opened empty, with its search line; no page counts as shown yet.
  void open_window();
  void close_window();
  bool window_open() const { return window_open_; }
  // The position marker (row 0..19 of the interior) on the right frame, or the frame
  // put back in its place.
  void put_marker(int row, bool shown);

  // The search's last match, for "LAST FOUND AT" (negative: none); unset shows none.
  std::function<int64_t()> last_found;

 private:
  void blank_interior(uint8_t attr);
  void draw_offset_box();
  bool hex() const { return settings_.hex_offsets != 0; }

  Ui& ui_;
  Settings& settings_;
  CurrentFile& file_;
  PageWindow& window_;
  bool window_open_ = false;
  int64_t shown_offset_ = kNoPage;  // the page_offset the window shows
};

}  // namespace bl
