/*
 * Checks the lowest drawing layer: cells, text runs and rectangles written through Screen land in
 * a VideoMemory that the tests read back, next to the string helpers and the code page 437 table.
 * Positions are 1-based, columns 1 to 80 and rows 1 to 25, and an attribute keeps the background
 * in its high nibble and the foreground in its low one. What is stored for an attribute depends on
 * adapter_type, so tests that rely on it set it first.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/cp437.h"
#include "display/screen.h"
#include "support/test_platform.h"

namespace bl {
namespace {

// Screen is built from the other two members, so they must stay declared before it: members are
// initialised in declaration order.
struct ScreenFixture : ::testing::Test {
  test::TestPlatform tp;
  VideoMemory video;
  Screen screen{video, tp.console, tp.clock};
};

TEST_F(ScreenFixture, MonochromeMappingOfColourAttributes) {
  // The background matters as well as the foreground: 0x2F becomes bright on black (0x0F), but
  // 0x4F with the same foreground becomes reverse video (0x70).
  struct Case { uint8_t in, out; } cases[] = {
      {0x1E, 0x0F}, {0x4F, 0x70}, {0x74, 0x78}, {0x70, 0x70}, {0x87, 0x07},
      {0x07, 0x07}, {0x0F, 0x0F}, {0x2F, 0x0F}, {0x27, 0x07}, {0xF2, 0x78}};
  screen.adapter_type = 0;
  for (const auto& c : cases) {
    screen.put_attr(5, 5, c.in);
    EXPECT_EQ(screen.get_attr(5, 5), c.out) << "attribute " << std::hex << int(c.in);
  }
  screen.adapter_type = 15;
  screen.put_attr(5, 5, 0x1E);
  EXPECT_EQ(screen.get_attr(5, 5), 0x1E) << "colour adapters store attributes unchanged";
}

TEST_F(ScreenFixture, ShadowAttribute) {
  // A non-black background moves down to become the foreground (0x1F gives 0x01); on black, a
  // bright foreground loses bit 3 (0x0E gives 0x06) and a dark one becomes 0x08.
  struct Case { uint8_t in, out; } cases[] = {{0x1F, 0x01}, {0x0E, 0x06}, {0x07, 0x08}, {0x9F, 0x09}};
  for (const auto& c : cases) {
    screen.put_cell(3, 3, c.in, 'A');
    screen.shade_cell(3, 3);
    EXPECT_EQ(screen.get_attr(3, 3), c.out) << "attribute " << std::hex << int(c.in);
    EXPECT_EQ(screen.get_char(3, 3), 'A');
  }
}

TEST_F(ScreenFixture, CursorShapesAndInvalidTypeIgnored) {
  screen.detect_video();
  screen.adapter_type = screen.detected_type;
  screen.set_cursor_shape(2);
  EXPECT_EQ(screen.cursor_type, 2);
  EXPECT_EQ(screen.cursor_lines(2), 0x0007);
  screen.set_cursor_shape(3);
  EXPECT_EQ(screen.cursor_type, 2);
  EXPECT_EQ(video.cursor_shape, 2);
  screen.set_cursor_shape(0);
  EXPECT_EQ(screen.cursor_lines(0), 0x2000);
  screen.adapter_type = 0;
  EXPECT_EQ(screen.cursor_lines(1), 0x0B0C);
  EXPECT_EQ(screen.cursor_lines(2), 0x000C);
}

TEST_F(ScreenFixture, AdapterDetectionFromThePlatformAnswers) {
  // The two answers act separately: ega alone gives type 15, while mono picks the segment, so both
  // together give 15 at 0xB000.
  struct Case { bool mono, ega; int16_t type; uint16_t segment; } cases[] = {
      {false, true, 15, 0xB800}, {false, false, 3, 0xB800}, {true, false, 0, 0xB000}, {true, true, 15, 0xB000}};
  for (const auto& c : cases) {
    tp.console.monochrome = c.mono;
    tp.console.ega = c.ega;
    screen.detect_video();
    EXPECT_EQ(screen.detected_type, c.type) << "mono " << c.mono << " ega " << c.ega;
    EXPECT_EQ(screen.screen_segment, c.segment);
  }
  tp.console.monochrome = false;
  tp.console.ega = true;
  screen.detect_video();
  EXPECT_EQ(screen.detected_type & 3, 3);
}

TEST_F(ScreenFixture, BlinkSwitchReachesTheVideoMemory) {
  screen.set_blink(false);
  EXPECT_FALSE(screen.blink_enabled);
  EXPECT_FALSE(video.blink);
  screen.set_blink(true);
  EXPECT_TRUE(video.blink);
}

TEST_F(ScreenFixture, WritesOutsideTheScreenAreDropped) {
  const VideoMemory before = video;
  // 0 and 81 are the nearest columns outside the screen, as 0 and 26 are for rows below. Reads out
  // there give 0 instead of touching memory.
  for (int p : {-1000, -3, 0, 81, 32767}) {
    screen.put_cell(p, 5, 0x1F, 'X');
    screen.put_text(p, 30, "abc");
    EXPECT_EQ(screen.get_char(p, 5), 0);
  }
  for (int p : {-1000, -1, 0, 26, 32767}) {
    screen.put_cell(5, p, 0x1F, 'X');
    screen.shade_cell(5, p);
    EXPECT_EQ(screen.get_attr(5, p), 0);
  }
  EXPECT_EQ(video.cells, before.cells);
  screen.put_text(79, 1, "abcd");  // runs off the right edge
  EXPECT_EQ(screen.get_char(79, 1), 'a');
  EXPECT_EQ(screen.get_char(80, 1), 'b');
  // The 'c' and 'd' are cut off, not wrapped to the start of row 2.
  EXPECT_EQ(screen.get_char(1, 2), ' ');
}

TEST_F(ScreenFixture, SaveAndRestoreRectangles) {
  screen.put_cell(10, 10, 0x1F, 'Q');
  // Two bytes per cell, character then attribute, for 3 columns by 2 rows. Column 10 is the second
  // cell of the first row, hence offsets 2 and 3.
  uint8_t buf[2 * 3 * 2];
  screen.save_rect(9, 10, 11, 11, buf);
  EXPECT_EQ(buf[2], 'Q');
  EXPECT_EQ(buf[3], 0x1F);
  screen.put_cell(10, 10, 0x70, 'Z');
  screen.restore_rect(9, 10, 11, 11, buf);
  EXPECT_EQ(screen.get_char(10, 10), 'Q');
  EXPECT_EQ(screen.get_attr(10, 10), 0x1F);
}

TEST_F(ScreenFixture, ConsoleTextOutputAndClear) {
  screen.set_text_attr(0x0F);
  screen.clear_screen();
  EXPECT_EQ(screen.get_attr(80, 25), 0x0F);
  screen.set_cursor_pos(2, 24);
  screen.write_format("%s %d %02X", "ab", 42, 0xAu);
  EXPECT_EQ(test::row_text(video, 24, 2, 10), "ab 42 0A ");
  int x, y;
  screen.get_cursor_pos(x, y);
  // "ab 42 0A" fills columns 2 to 9, so the cursor rests on column 10.
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 24);
}

TEST(TextHelpers, OverlayTextNeverGrowsTheDestination) {
  char two[] = "xy";
  overlay_text(two, "abc");
  EXPECT_STREQ(two, "ab");
  char five[] = "vwxyz";
  overlay_text(five, "abc");
  EXPECT_STREQ(five, "abcyz");
  std::string templ = "Menu too wide[xxx] for the screen";
  std::string num = " 81";
  // Offset 14 is the first 'x' after the bracket, so the number replaces the three placeholders
  // and the rest of the text stays.
  std::string tail = templ.substr(14);
  overlay_text(tail, num);
  EXPECT_EQ(tail, " 81] for the screen");
}

TEST(TextHelpers, TrimRightCutsBlanksAndControls) {
  struct Case { const char* in; const char* out; } cases[] = {
      {"abc \t ", "abc"}, {"   ", ""}, {"abc", "abc"}, {"a\x01\x1f", "a"}, {"", ""}};
  for (const auto& c : cases) {
    char buf[16];
    std::strcpy(buf, c.in);
    trim_right(buf);
    EXPECT_STREQ(buf, c.out) << "input '" << c.in << "'";
    std::string s = c.in;
    trim_right(s);
    EXPECT_EQ(s, c.out);
  }
}

TEST(CodePage437, GlyphTableAndConversion) {
  EXPECT_EQ(cp437_to_unicode(0x00), U' ');
  EXPECT_EQ(cp437_to_unicode(0xFF), U' ');
  EXPECT_EQ(cp437_to_unicode(0x01), U'☺');
  EXPECT_EQ(cp437_to_unicode(0x1B), U'←');
  EXPECT_EQ(cp437_to_unicode(0x7F), U'⌂');
  EXPECT_EQ(cp437_to_unicode(0xB0), U'░');
  EXPECT_EQ(cp437_to_unicode(0xC9), U'╔');
  EXPECT_EQ(cp437("╡ MESSAGE ╞"), "\xB5 MESSAGE \xC6");
  EXPECT_EQ(cp437("\x11┘\xFF├"), "\x11\xD9\xFF\xC3");
  EXPECT_EQ(unicode_to_cp437(U'é'), 0x82);
  EXPECT_EQ(unicode_to_cp437(U'€'), -1);
  // 0x00 and 0xFF both turn into a space, so a space has no single code to go back to; these codes
  // and 0x20 are left out of the round trip.
  for (int i = 1; i < 255; ++i) {
    if (i == 0x20) continue;
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(i))), i) << "code " << i;
  }
}

}  // namespace
}  // namespace bl
