/*
 * Shows one page of the current file as a hexadecimal dump in a framed window. The free functions
 * build the text of lines and fields without touching the screen; PageView places it. Drawing is
 * skipped while shown_offset_ matches the file's page offset and the page is loaded, so code that
 * draws over the window has to call invalidate. Typing a new offset only stores it and
 * invalidates; the page appears at the next draw_page.
 */
#include "document/page_view.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "platform/cp437.h"
#include "platform/hex_digits.h"
#include "display/keyhelp_line.h"
#include "platform/typed_number.h"
#include "screen/ui.h"
#include "screen/window_op.h"

namespace bl {

namespace {

constexpr uint8_t kVertical = 0xB3;    // │
constexpr uint8_t kHorizontal = 0xC4;  // ─
constexpr uint8_t kElided = 0xAF;      // »: leading digits left out

}  // namespace

// Counts divisions by ten, so 1234 gives 4; a value below 10 gives 1 without entering the loop.
int decimal_digits(int64_t value) {
  int digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

int64_t elided_offsets(bool hex) { return hex ? kElidedHexOffsets : kElidedOffsets; }

std::string format_line_offset(int64_t offset, bool hex) {
  char buf[32];
  if (offset < elided_offsets(hex)) {
    std::snprintf(buf, sizeof buf, hex ? "%07" PRIX64 " " : "%7" PRId64 " ", offset);
    std::string s(buf);
    s.resize(8, ' ');  // an eight-digit offset fills all eight characters
    return s;
  }
  // The mask keeps 28 bits, which are seven hexadecimal digits: 0x123456789 shows 3456789. With
  // the mark in front, the result is eight characters, as in the short form.
  if (hex)
    std::snprintf(buf, sizeof buf, "%07" PRIX64, offset & 0xFFFFFFF);
  else
    std::snprintf(buf, sizeof buf, "%07" PRId64, offset % 10'000'000);
  return std::string(1, static_cast<char>(kElided)) + buf;
}

std::string offset_box(int64_t page_offset, int64_t file_size, bool hex) {
  if (file_size < elided_offsets(hex)) return {};
  // The page offset can lie beyond the file's end, so the larger number sets the width. For a file
  // of 4294979472 bytes, offset 320 gets seven blanks in front and the box keeps its size from
  // page to page.
  const size_t width = number_text(std::max(file_size, page_offset), hex).size();
  std::string digits = number_text(std::max<int64_t>(page_offset, 0), hex);
  digits.insert(0, width - std::min(width, digits.size()), ' ');
  return cp437("┤ OFFSET═\x10") + digits + cp437(" ├");
}

std::string last_found_field(const std::string& number) {
  constexpr size_t kFieldWidth = 9;  // the blanks between "═►" and "├"
  std::string field = number;
  // "12345" is filled up to nine columns; a nine-digit number makes the field ten, which leaves
  // its one blank.
  field.resize(std::max(kFieldWidth, number.size() + 1), ' ');
  return field + '\xC3';  // ├
}

PageLine build_page_line(int64_t offset, const uint8_t* bytes, int n, bool hex) {
  PageLine line;
  line.fill(' ');
  const std::string number = format_line_offset(offset, hex);
  std::copy_n(number.begin(), 8, line.begin());
  line[8] = kVertical;
  // The limit keeps the writes below inside the 74 characters: the pairs end at index 55, the last
  // separator is at 56 and the bytes fill 58 to 73.
  n = std::clamp(n, 0, kLineBytes);
  for (int k = 0; k < kLineBytes; ++k) {
    // This comes before the test for missing bytes, so a short line keeps its separators at 20,
    // 32, 44 and 56.
    if (k % 4 == 3) line[11 + 3 * k] = kVertical;
    if (k >= n) continue;
    line[9 + 3 * k] = hex_digit_char(bytes[k] >> 4);
    line[10 + 3 * k] = hex_digit_char(bytes[k]);
    line[58 + k] = bytes[k];
  }
  return line;
}

PageView::PageView(Ui& ui, Settings& settings, CurrentFile& file, PageWindow& window)
    : ui_(ui), settings_(settings), file_(file), window_(window) {}

uint8_t PageView::page_attr() const { return static_cast<uint8_t>(window_.desc.text_attr); }

// Clears 75 columns, one more than a page line fills.
void PageView::blank_interior(uint8_t attr) {
  Screen& s = ui_.screen;
  for (int j = 0; j < kPageLines; ++j)
    for (int x = window_.desc.x + 1; x <= window_.desc.x + 75; ++x)
      s.put_cell(x, (window_.desc.y + 1) + j, attr, ' ');
}

// Only attributes change; the characters stay. draw_page relies on this because put_chars passes
// no colour.
void PageView::reset_colours() {
  const uint8_t attr = page_attr();
  for (int j = 0; j < kPageLines; ++j)
    for (int x = window_.desc.x + 1; x <= window_.desc.x + 75; ++x)
      ui_.screen.put_attr(x, (window_.desc.y + 1) + j, attr);
}

void PageView::open_window() {
  window_.desc.fill_attr = slot_mark(5);
  window_open_ = ui_.windows.menu_window(window_op::kOpen, window_.desc, window_.title, window_.items) == 0;
  // The window was drawn empty: whatever page was loaded before is not on the screen.
  invalidate();
  draw_search_status();
}

void PageView::close_window() {
  window_open_ = false;
  ui_.windows.menu_window(window_op::kClose, window_.desc, window_.title, window_.items);
}

void PageView::put_marker(int row, bool shown) {
  // With x 2 and width 75 this is column 78, the right frame. Rows count from origin_y, which has
  // to stay equal to desc.y + 1 for the marker to stand beside its line.
  ui_.screen.put_char(window_.desc.x + window_.desc.width + 1, window_.origin_y + row, shown ? 0x04 : kVertical);
}

void PageView::draw_page() {
  if (file_.page_offset() == shown_offset_ && file_.page_loaded()) return;
  shown_offset_ = file_.page_offset();
  draw_search_status();

  Screen& s = ui_.screen;
  const uint8_t attr = page_attr();
  reset_colours();

  file_.load_page();
  const int got = file_.page_length();
  // A short page does not overwrite all rows, so what an earlier page left there is cleared first.
  if (got < kPageBytes) blank_interior(attr);

  const int64_t offset = file_.page_offset();
  // Rounds up: 33 bytes take 3 lines, and the last is built from the 1 byte that remains.
  const int lines = (got + kLineBytes - 1) / kLineBytes;
  for (int j = 0; j < lines; ++j) {
    const int at = kLineBytes * j;
    const PageLine line =
        build_page_line(offset + at, file_.page().data() + at, std::min(kLineBytes, got - at), hex());
    s.put_chars(window_.desc.x + 1, (window_.desc.y + 1) + j, line.data(), kPageLineLength);
  }
  draw_offset_box();
}

// On the top frame, ending where the title ends (one column before the corner's "─").
void PageView::draw_offset_box() {
  const std::string box = offset_box(file_.page_offset(), file_.file_size(), hex());
  if (box.empty()) return;
  const int title_end = window_.desc.x + window_.desc.width - 1;  // column 76
  // A box of 22 characters starts at column 55 and so ends at column 76.
  ui_.screen.put_text(title_end + 1 - static_cast<int>(box.size()), window_.desc.y, box);
}

void PageView::draw_search_status() {
  static const std::string line =
      cp437("┤ SEARCH FOR═\x10                      LAST FOUND AT═\x10         ├");
  Screen& s = ui_.screen;
  const int y = (window_.desc.y + 1) + kPageLines;
  const int x = window_.desc.x + 2;  // column 4
  s.put_text(x, y, line);
  // A long last match pushes the "├" to the right; the frame behind the text is put back
  // first so that nothing of a longer number remains.
  const int frame_end = window_.desc.x + 75;
  for (int c = x + static_cast<int>(line.size()); c <= frame_end; ++c) s.put_char(c, y, kHorizontal);

  const std::string& str = settings_.search_string;
  const int n = static_cast<int>(std::min(str.size(), Settings::kSearchMax));
  // The label in front is 14 characters long; the number's field begins at 51, behind the second
  // label.
  s.put_chars(x + 14, y, reinterpret_cast<const uint8_t*>(str.data()), n);

  // Without a match the nine blanks and the "├" of the fixed line remain as drawn.
  if (const int64_t found = last_found ? last_found() : -1; found >= 0)
    s.put_text(x + 51, y, last_found_field(number_text(found, hex())));
}

int16_t PageView::go_to_width() const {
  // The page offset counts too, since it may exceed the file's size and is the text the field
  // starts with.
  const int64_t largest = std::max<int64_t>({file_.file_size(), file_.page_offset(), 0});
  return static_cast<int16_t>(std::max(7, typed_number_width(largest)));
}

void PageView::go_to_offset() {
  std::string text = number_text(file_.page_offset(), hex());
  ui_.messages.show_keyhelp(kValueFieldKeys);
  FieldSpec field;
  field.x = static_cast<int16_t>(window_.desc.x + 1);
  field.y = (window_.desc.y + 1);
  field.width = go_to_width();
  field.max_length = field.width;
  field.attr = 0x0F;
  field.restore_all = 0;
  int64_t offset = 0;
  // Any result other than 0 leaves the page offset as it was.
  if (ui_.fields.edit_number(field, text, offset) == 0) file_.set_page_offset(offset);
  // The typed text stands over the first line's offset (and, in a wide field, over hex
  // digits): the page is drawn again even when the offset did not change, so that "-50"
  // or "0x40" never stays on the screen in place of the offset.
  invalidate();
}

}  // namespace bl
