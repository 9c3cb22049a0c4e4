#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "document/page_view.h"
#include "support/typed_number_cases.h"
#include "viewer/viewer_fixture.h"

namespace bl::test {
namespace {

std::string as_string(const PageLine& l) { return std::string(l.begin(), l.end()); }

std::string bytes_0_to(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(i % 251);
  return s;
}

TEST(PageLine, FullLineLayout) {
  const uint8_t b[16] = {0x00, 0x07, 0x0D, 0xFF, 0x41, 0x42, 0x43, 0x44,
                         0x1B, 0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0};
  const std::string l = as_string(build_page_line(16, b, 16));
  EXPECT_EQ(l.substr(0, 9), "     16 \xB3");
  EXPECT_EQ(l.substr(9, 48), "00 07 0D FF\xB3" "41 42 43 44\xB3" "1B 80 90 A0\xB3" "B0 C0 D0 E0\xB3");
  EXPECT_EQ(l[57], ' ');
  // The bytes themselves, unchanged: every value is its own glyph.
  EXPECT_EQ(l.substr(58), std::string(reinterpret_cast<const char*>(b), 16));
}

TEST(PageLine, ShortLastLineKeepsAllSeparators) {
  const uint8_t b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::string l = as_string(build_page_line(992, b, 8));
  EXPECT_EQ(l, std::string("    992 \xB3" "01 02 03 04\xB3" "05 06 07 08\xB3") + std::string(11, ' ') + "\xB3" +
                   std::string(11, ' ') + "\xB3 " + "\x01\x02\x03\x04\x05\x06\x07\x08" + std::string(8, ' '));
}

TEST(PageLine, OffsetColumnNeverSpillsAndNeverLies) {
  struct Case {
    int64_t offset;
    const char* shown;
  } cases[] = {
      {0, "      0 "},
      {100, "    100 "},
      {9999999, "9999999 "},
      {12345678, "12345678"},            // eight digits fill the column, separator right behind
      {99999999, "99999999"},
      {100000000, "\xAF" "0000000"},     // from nine digits on: the last seven behind »
      {5368709120, "\xAF" "8709120"},
      {std::numeric_limits<int64_t>::max() / 16 * 16, "\xAF" "4775792"},
  };
  for (const auto& c : cases) {
    const std::string l = as_string(build_page_line(c.offset, nullptr, 0));
    EXPECT_EQ(l.substr(0, 8), c.shown) << c.offset;
    EXPECT_EQ(static_cast<uint8_t>(l[8]), 0xB3) << c.offset;
  }
}

struct PageViewTest : ViewerTest {
  PageView& page = viewer.page;
  void draw_at(int64_t offset) {
    file.set_page_offset(offset);
    page.draw_page();
  }
};

TEST_F(PageViewTest, FirstPageOfThousandBytes) {
  open(bytes_0_to(1000));
  open_page_window();
  draw_at(0);
  for (int j = 0; j < 20; ++j) EXPECT_EQ(std::stoi(line(j).substr(0, 7)), 16 * j) << j;
  EXPECT_EQ(line(1).substr(9, 11), "10 11 12 13");
  EXPECT_EQ(file.page_length(), 320);
  EXPECT_EQ(file.loaded_offset(), 0);
  EXPECT_EQ(attr_at(ui.video, 40, 12), page.page_attr());
}

TEST_F(PageViewTest, LastPageHasThreeLinesAndBlankRest) {
  open(bytes_0_to(1000));
  open_page_window();
  draw_at(0);
  draw_at(960);
  EXPECT_EQ(line(0).substr(0, 8), "    960 ");
  EXPECT_EQ(line(1).substr(0, 8), "    976 ");
  EXPECT_EQ(line(2), as_string(build_page_line(992, reinterpret_cast<const uint8_t*>(bytes_0_to(1000).data()) + 992, 8)));
  for (int x : {11, 23, 35, 47, 59}) EXPECT_EQ(ui.video.at(x, 6).ch, 0xB3) << x;
  for (int y = 7; y <= 23; ++y) EXPECT_EQ(row_text(ui.video, y, 3, 77), std::string(75, ' ')) << y;
}

TEST_F(PageViewTest, PageAtFileSizeIsBlank) {
  open(bytes_0_to(1000));
  open_page_window();
  draw_at(0);
  draw_at(1000);
  EXPECT_EQ(file.page_length(), 0);
  for (int y = 4; y <= 23; ++y) EXPECT_EQ(row_text(ui.video, y, 3, 77), std::string(75, ' ')) << y;
}

TEST_F(PageViewTest, OddOffsetAndTheLoadedPageIsNotDrawnAgain) {
  open(bytes_0_to(1000));
  open_page_window();
  draw_at(100);
  EXPECT_EQ(line(0).substr(0, 8), "    100 ");
  EXPECT_EQ(line(1).substr(0, 8), "    116 ");
  EXPECT_EQ(line(19).substr(0, 8), "    404 ");
  EXPECT_EQ(line(0).substr(9, 2), "64");
  ui.screen.put_char(40, 10, '#');
  page.draw_page();
  EXPECT_EQ(ui.video.at(40, 10).ch, '#');
}

TEST_F(PageViewTest, SearchLineWithAndWithoutLastFound) {
  open("x");
  open_page_window();
  settings.search_string = "a\x1B[2J~";
  viewer.search.last_found = -1;
  page.draw_search_status();
  const std::string empty = cp437("┤ SEARCH FOR═\x10") + "a\x1B[2J~" + std::string(16, ' ') +
                            cp437("LAST FOUND AT═\x10         ├") + std::string(13, '\xC4');
  EXPECT_EQ(search_line(), empty);
  viewer.search.last_found = 4711;
  page.draw_search_status();
  EXPECT_EQ(row_text(ui.video, 24, 55, 64), cp437("4711     ├"));
  viewer.search.last_found = 7;
  page.draw_search_status();
  EXPECT_EQ(search_line(), empty.substr(0, 51) + "7        " + empty.substr(60));
}

// Every length of last match keeps a blank before the "├"; a long one moves the "├" to
// the right over the frame, and a shorter one drawn next puts the frame back.
TEST_F(PageViewTest, LastFoundOfAnyLengthLeavesABlankBeforeTheFrame) {
  open("x");
  open_page_window();
  struct Case {
    int64_t found;
    const char* shown;  // columns 55-78 of the bottom frame
  };
  const Case cases[] = {
      {7, "7        ├─────────────┘"},
      {4711000, "4711000  ├─────────────┘"},
      {12345678, "12345678 ├─────────────┘"},
      {123456789, "123456789 ├────────────┘"},
      {2147483648, "2147483648 ├───────────┘"},
      {123456789012, "123456789012 ├─────────┘"},
      {std::numeric_limits<int64_t>::max(), "9223372036854775807 ├──┘"},
      {5, "5        ├─────────────┘"},
  };
  for (const Case& c : cases) {
    viewer.search.last_found = c.found;
    page.draw_search_status();
    EXPECT_EQ(row_glyphs(ui.video, 24, 55, 78), c.shown) << c.found;
    EXPECT_EQ(row_glyphs(ui.video, 24, 40, 54), "LAST FOUND AT═►") << c.found;
  }
}

// With /XY the offsets are hexadecimal, zero-padded in the same 7 columns; 8 digits fill
// all eight in front of the separator, 9 show "»", the low 7 and the frame's full offset.
// Every other column is as in decimal.
TEST_F(PageViewTest, HexadecimalOffsetsKeepTheColumns) {
  open("");
  std::filesystem::resize_file(host(), 0x100000000 + 320);
  reopen();
  settings.hex_offsets = -1;
  open_page_window();
  struct Case {
    int64_t offset;
    const char* first, *second;  // the 9 characters of lines 0 and 1 up to the separator
    const char* frame;           // the title's end, columns 54-76
  } cases[] = {
      {0, "0000000 \xB3", "0000010 \xB3", "┤ OFFSET═►        0x0 ├"},
      {0xFFFFFFF, "FFFFFFF \xB3", "1000000F\xB3", "┤ OFFSET═►  0xFFFFFFF ├"},
      {0x100000000, "\xAF" "0000000\xB3", "\xAF" "0000010\xB3", "┤ OFFSET═►0x100000000 ├"},
  };
  for (const Case& c : cases) {
    draw_at(c.offset);
    EXPECT_EQ(line(0).substr(0, 9), c.first) << c.offset;
    EXPECT_EQ(line(1).substr(0, 9), c.second) << c.offset;
    EXPECT_EQ(row_glyphs(ui.video, 3, 54, 78), std::string(c.frame) + "─┐") << c.offset;
    // The bytes (zero in the sparse file) and the separators stand where they always do.
    const uint8_t zeros[16] = {};
    EXPECT_EQ(line(0).substr(8), as_string(build_page_line(0, zeros, 16)).substr(8)) << c.offset;
  }
  // LAST FOUND and the go-to field's text follow the option; the go-to field reads back
  // what it shows.
  viewer.search.last_found = 0x1F40;
  page.draw_search_status();
  EXPECT_EQ(row_text(ui.video, 24, 55, 64), cp437("0x1F40   ├"));
  draw_at(0x2A0);
  type("\r");
  page.go_to_offset();
  EXPECT_EQ(file.page_offset(), 0x2A0);
  EXPECT_EQ(row_text(ui.video, 4, 3, 13), "0x2A0      ");  // as the field showed it at Enter
}

TEST_F(PageViewTest, LargeSparseFileShowsItsOffsets) {
  open("");
  std::filesystem::resize_file(host(), 5368709120 + 64);
  reopen();
  open_page_window();
  draw_at(5368709120);
  EXPECT_EQ(line(0).substr(0, 9), "\xAF" "8709120\xB3");
  EXPECT_EQ(line(3).substr(0, 9), "\xAF" "8709168\xB3");
  EXPECT_EQ(line(4), std::string(74, ' '));
  EXPECT_EQ(page.go_to_width(), 11);  // room for "0x140000040" as for the ten digits
}

// Lines show "»" and their low 7 digits; the frame shows the page's first offset whole, so
// 104979472 and 4294979472 never look alike.
TEST_F(PageViewTest, NineDigitOffsetsAreReadableOnTheFrame) {
  open("");
  std::filesystem::resize_file(host(), 5368709120);
  reopen();
  open_page_window();
  struct Case {
    int64_t offset;
    const char* frame;  // the title's end, columns 54-76
  };
  const Case cases[] = {
      {4294979472, "─┤ OFFSET═►4294979472 ├"},
      {104979472, "─┤ OFFSET═► 104979472 ├"},
      {5368709104, "─┤ OFFSET═►5368709104 ├"},
      {320, "─┤ OFFSET═►       320 ├"},
  };
  for (const Case& c : cases) {
    draw_at(c.offset);
    EXPECT_EQ(row_glyphs(ui.video, 3, 54, 78), std::string(c.frame) + "─┐") << c.offset;
    EXPECT_EQ(line(0).substr(0, 8), format_line_offset(c.offset)) << c.offset;
  }
  EXPECT_EQ(line(0).substr(0, 8), "    320 ");
}

TEST_F(PageViewTest, GoToField) {
  open(bytes_0_to(1000));
  open_page_window();
  draw_at(0);
  keys().push_scan(scan::CtrlEnd);
  type("123\r");
  page.go_to_offset();
  EXPECT_EQ(file.page_offset(), 123);
  type("99");
  keys().push_char(0x1B);
  page.go_to_offset();
  EXPECT_EQ(file.page_offset(), 123);  // Esc keeps the offset
  EXPECT_EQ(row_text(ui.video, 25, 1, 10), cp437("ESC\x10" "Cancel"));
}

TEST_F(PageViewTest, GoToFieldTakesHexadecimalAndRefusesWhatIsNoNumber) {
  open(bytes_0_to(1000));
  open_page_window();
  int expected_beeps = 0;
  for (const TypedNumberCase& c : kTypedNumberCases) {
    draw_at(500);
    keys().push_scan(scan::CtrlEnd);
    type(std::string(c.text) + "\r");
    if (!c.value) {
      type("\x1B");  // only an open field takes this Esc
      ++expected_beeps;
    }
    page.go_to_offset();
    EXPECT_EQ(file.page_offset(), c.value.value_or(500)) << c.text;
    EXPECT_EQ(beeps(), expected_beeps) << c.text;
    EXPECT_EQ(keys().pending(), 0u) << c.text;
  }
}

TEST_F(PageViewTest, GoToFieldOfALargeFileTakesEveryDigit) {
  open("");
  std::filesystem::resize_file(host(), 12345678901);
  reopen();
  open_page_window();
  draw_at(0);
  keys().push_scan(scan::CtrlEnd);
  type("12345678896\r");
  page.go_to_offset();
  EXPECT_EQ(file.page_offset(), 12345678896);
  EXPECT_EQ(page.shown_offset(), kNoPage);  // the wide field covered the hex: drawn again
}

TEST_F(PageViewTest, FileThatShrankShowsWhatIsThere) {
  open(bytes_0_to(1000));
  open_page_window();
  draw_at(960);
  // Another program cuts the file; the next key wait drops what the handle had cached.
  std::filesystem::resize_file(host(), 970);
  ui.platform.dos.at_key_wait();
  viewer.page.invalidate();
  page.draw_page();
  EXPECT_EQ(file.page_length(), 10);
  EXPECT_EQ(line(0).substr(0, 8), "    960 ");
  EXPECT_EQ(line(1), std::string(74, ' '));
  std::filesystem::resize_file(host(), 0);
  ui.platform.dos.at_key_wait();
  viewer.page.invalidate();
  page.draw_page();
  EXPECT_EQ(file.page_length(), 0);
  EXPECT_EQ(line(0), std::string(74, ' '));
}

}  // namespace
}  // namespace bl::test
