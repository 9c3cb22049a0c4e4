/*
 * Checks how menu_window lays out, colours, draws and removes windows, and what it does with
 * descriptors that do not fit. The lay-out operation fills in the descriptor (size, position,
 * colours) without drawing; opening also saves the screen beneath, draws frame, items and shadow,
 * and closing puts the saved cells and cursor back. Windows therefore have to be closed in the
 * reverse order of opening. Colours come from scheme slots: a slot mark in fill_attr is replaced
 * by derived attributes on the first layout, and these stay until a mark is stored again.
 * Comparisons of whole screens leave out the clock, which key waits keep redrawing.
 */
#include "screen/ui_fixture.h"
#include "screen/window_op.h"

namespace bl {
namespace {

using test::UiTest;
using test::changed_outside_clock;

// The first two items are 19 characters wide and the last 18, so the window must pad it to the
// common width.
const std::string kExitItems = " Return to DOS     ~ save Options      ~ Erase Backup file~";
const std::string kMainItems =
    "    setUp     ~     View     ~     Edit     ~    Print     ~     eXit~";

struct WindowEngineTest : UiTest {
  WindowEngine& w = ui.windows;
};

TEST_F(WindowEngineTest, ExitMenuLayoutFrameShadowAndColours) {
  // A patterned background shows any cell that is drawn, shaded or left behind by mistake; on a
  // blank screen most of these would go unnoticed.
  fill_pattern();
  const VideoMemory before = video;
  // Slot 0 is 9Fh: the frame's 9Fh equals it, so the text gets 97h.
  WindowDesc d = window_at({.style = 13, .x = 30, .y = 8, .rows = 3, .fill_attr = slot_mark(0)});
  ASSERT_EQ(w.menu_window(window_op::kOpen, d, "", kExitItems), 0);
  EXPECT_EQ(d.count, 3);
  EXPECT_EQ(d.item_width, 19);
  EXPECT_EQ(d.width, 19);
  EXPECT_EQ(d.frame, 1);
  EXPECT_TRUE(d.is_open());
  EXPECT_EQ(d.current, 0);
  EXPECT_EQ(ui.screen.cursor_type, 0) << "the cursor is hidden while a window is open";

  // 21 x 5 cells of frame: columns 30..50, rows 8..12.
  EXPECT_EQ(test::row_glyphs(video, 8, 30, 50), "╔═══════════════════╗");
  EXPECT_EQ(test::row_glyphs(video, 12, 30, 50), "╚═══════════════════╝");
  EXPECT_EQ(row(9, 30, 50), "\xBA Return to DOS     \xBA");
  EXPECT_EQ(row(10, 31, 49), " save Options      ");
  EXPECT_EQ(row(11, 31, 49), " Erase Backup file ");
  EXPECT_EQ(attr(30, 8), 0x9F);
  EXPECT_EQ(attr(50, 12), 0x9F);
  EXPECT_EQ(attr(31, 9), 0x97);
  EXPECT_EQ(attr(49, 11), 0x97) << "interior in the fill attribute";
  // The bar is the slot's 9Fh with its nibbles swapped, not the dimmed text attribute 97h swapped.
  EXPECT_EQ(d.bar_attr, 0xF9);

  // Shadow: column 51 rows 9..12 and row 13 columns 31..51, characters kept. Every
  // attribute of the pattern has a background, which the shadow shows as its foreground
  // on black.
  for (int y = 9; y <= 12; ++y) {
    EXPECT_EQ(attr(51, y), before.at(51, y).attr >> 4) << "row " << y;
    EXPECT_EQ(ch(51, y), before.at(51, y).ch);
  }
  for (int x = 31; x <= 51; ++x)
    EXPECT_EQ(attr(x, 13), before.at(x, 13).attr >> 4) << "column " << x;
  for (const auto& [x, y] : {std::pair{51, 8}, {30, 13}, {52, 9}, {52, 13}, {29, 10}, {40, 14}})
    EXPECT_EQ(video.at(x, y), before.at(x, y)) << "outside the window at " << x << "," << y;
}

TEST_F(WindowEngineTest, MainMenuBarItemsFifteenApartShadowOnlyBelow) {
  fill_pattern();
  const VideoMemory before = video;
  WindowDesc d = window_at({.style = 20, .x = 3, .y = 2, .rows = 1, .fill_attr = slot_mark(1)});
  ASSERT_EQ(w.menu_window(window_op::kOpen, d, "", kMainItems), 0);
  EXPECT_EQ(d.count, 5);
  EXPECT_EQ(d.item_width, 14);
  // Five items of 14 plus four one-column gaps: 5 * 14 + 4 = 74, so the bar covers columns 3 to
  // 76.
  EXPECT_EQ(d.width, 74);
  EXPECT_EQ(d.frame, 0);
  const char* names[] = {"    setUp     ", "     View     ", "     Edit     ", "    Print     ",
                         "     eXit     "};
  for (int n = 1; n <= 5; ++n) {
    EXPECT_EQ(w.item_col(d, n), 3 + 15 * (n - 1));
    EXPECT_EQ(w.item_row(d, n), 2);
    EXPECT_EQ(row(2, 3 + 15 * (n - 1), 16 + 15 * (n - 1)), names[n - 1]) << "item " << n;
  }
  // The shadow row is shifted one column to the right of the bar: from 3 + 1 to 3 + 74.
  for (int x = 4; x <= 77; ++x)
    EXPECT_EQ(attr(x, 3), before.at(x, 3).attr >> 4) << "column " << x;  // backgrounds only
  EXPECT_EQ(video.at(3, 3), before.at(3, 3));
  EXPECT_EQ(video.at(78, 3), before.at(78, 3));
  EXPECT_EQ(video.at(77, 2), before.at(77, 2)) << "a one-row bar has no shadow column";
  EXPECT_EQ(video.at(2, 2), before.at(2, 2));
}

TEST_F(WindowEngineTest, TitleWiderThanTheItemsWidensTheWindow) {
  WindowDesc d = window_at({.style = 11, .x = 5, .y = 5, .rows = 1});
  // Converted first, so that size() counts screen columns: each border glyph is one byte here but
  // three in UTF-8.
  const std::string title = cp437("┤ A LONG TITLE ├");
  ASSERT_EQ(w.menu_window(window_op::kOpen, d, title, " Ok~"), 0);
  // The title takes 16 columns and keeps one cell of border line on either side, giving 18; the
  // right corner is then at 5 + 18 + 1 = 24.
  EXPECT_EQ(d.width, static_cast<int16_t>(title.size() + 2));
  EXPECT_EQ(row(5, 7, 6 + static_cast<int>(title.size())), title) << "title from x + 2";
  EXPECT_EQ(ch(5 + d.width + 1, 5), 0xBF) << "top-right corner after the widened top row";
}

TEST_F(WindowEngineTest, UncolouredDescriptorGetsGreyDefaults) {
  WindowDesc d = window_at({.style = 1, .x = 5, .y = 5, .rows = 1});
  ASSERT_EQ(w.menu_window(window_op::kLayOut, d, "", " A~"), 0);
  EXPECT_EQ(d.frame_attr, 0x7F);
  EXPECT_EQ(d.text_attr, 0x70);
  EXPECT_EQ(d.fill_attr, 0x70);
  // Swapping 70h would give 07h; the bar is brightened to 0Fh instead.
  EXPECT_EQ(d.bar_attr, 0x0F);
  EXPECT_FALSE(d.is_open()) << "op 3 lays out only";
}

TEST(WindowColours, DerivationFromTheSchemeSlots) {
  // The frame takes the slot's background with foreground Fh, and the bar is the slot value with
  // its nibbles swapped. Text that would equal the frame loses bit 3: 1Fh gives frame 1Fh, text
  // 17h and bar F1h. On background Fh the frame takes foreground 0, as FFh would be invisible.
  struct Case {
    uint8_t slot_value;
    bool mono, blink;
    int frame, text, fill, bar;
  } cases[] = {
      {0xF9, false, false, 0xF0, 0xF9, 0xF9, 0x9F},
      {0x17, false, false, 0x1F, 0x17, 0x17, 0x71},
      {0x1F, false, false, 0x1F, 0x17, 0x17, 0xF1},
      {0x2F, true, true, 0x0F, 0x07, 0x07, 0x78},
      {0x70, true, true, 0x7F, 0x70, 0x70, 0x0F},  // grey text: the bar becomes bright
      // CGA-class adapters lose bit 7 while blinking is off; with blinking it stays.
      {0x9F, false, true, 0x9F, 0x97, 0x97, 0xF9},
  };
  for (const auto& c : cases) {
    test::TestPlatform tp;
    tp.console.monochrome = c.mono;
    tp.console.ega = !c.mono;
    Ui ui{tp.platform()};
    // Blink and the slot value must both be in place before the layout, which is when the
    // attributes are derived.
    ui.screen.set_blink(c.blink);
    ui.windows.colours.set_slot(1, c.slot_value);
    WindowDesc d = window_at({.style = 11, .x = 5, .y = 5, .rows = 1, .fill_attr = slot_mark(1)});
    ASSERT_EQ(ui.windows.menu_window(window_op::kLayOut, d, "", " A~"), 0);
    const std::string where = "slot value " + std::to_string(c.slot_value);
    EXPECT_EQ(d.frame_attr, c.frame) << where;
    EXPECT_EQ(d.text_attr, c.text) << where;
    EXPECT_EQ(d.fill_attr, c.fill) << where;
    EXPECT_EQ(d.bar_attr, c.bar) << where;
  }
}

TEST(WindowColours, BlinkOffOnCgaAndTheColourMaskStripBitSeven) {
  test::TestPlatform tp;
  tp.console.ega = false;
  Ui ui{tp.platform()};
  ui.screen.set_blink(false);
  // The bar is swapped before bit 7 goes: 9Eh becomes E9h and then 69h. Clearing the bit first
  // would give 1Eh, E1h and finally 61h.
  ui.windows.colours.set_slot(2, 0x9E);
  WindowDesc d;
  d.fill_attr = slot_mark(2);
  ASSERT_EQ(ui.windows.menu_window(window_op::kLayOut, d, "", " A~"), 0);
  EXPECT_EQ(d.frame_attr, 0x1F);
  EXPECT_EQ(d.text_attr, 0x1E);
  EXPECT_EQ(d.bar_attr, 0x69);

  // Blinking is on again, so here only the colour mask can remove bit 7. E9h swapped is 9Eh, and
  // the mask leaves 1Eh for the bar.
  ui.screen.set_blink(true);
  ui.screen.set_colour_mask(0x7F);
  ui.windows.colours.set_slot(2, 0xE9);
  // The first layout replaced the mark with a real attribute, so it has to be stored again for the
  // new slot value to count.
  d.fill_attr = slot_mark(2);
  ASSERT_EQ(ui.windows.menu_window(window_op::kLayOut, d, "", " A~"), 0);
  EXPECT_EQ(d.frame_attr, 0x6F);
  EXPECT_EQ(d.text_attr, 0x69);
  EXPECT_EQ(d.bar_attr, 0x1E);
}

TEST_F(WindowEngineTest, ColoursAreKeptUntilASlotMarkIsStoredAgain) {
  WindowDesc d;
  d.style = 11;
  d.fill_attr = slot_mark(4);
  ASSERT_EQ(w.menu_window(window_op::kLayOut, d, "", " A~"), 0);
  EXPECT_EQ(d.text_attr, 0x17);
  // The slot changes, but the descriptor now holds plain attributes and no longer refers to it.
  w.colours.set_slot(4, 0x4E);
  ASSERT_EQ(w.menu_window(window_op::kLayOut, d, "", " A~"), 0);
  EXPECT_EQ(d.text_attr, 0x17) << "no slot mark: the derived colours stay";
  d.fill_attr = slot_mark(4);
  ASSERT_EQ(w.menu_window(window_op::kLayOut, d, "", " A~"), 0);
  EXPECT_EQ(d.text_attr, 0x4E);
}

TEST_F(WindowEngineTest, PlacementMovesWindowsThatWouldLeaveTheScreen) {
  // The items are 19 wide, so a framed window spans 21 columns: from 59 it ends at 79 with its
  // shadow at 80 and stays put. From 70 it does not fit and moves left to 57. The last case is 32
  // rows high with its frame, and setting its bottom at row 24 puts the top at 24 - 31 = -7.
  struct Case {
    int16_t style, x, y, rows;
    int16_t want_x, want_y;
  } cases[] = {
      {13, 70, 5, 3, 57, 5},   // right border at 77, shadow at 78
      {13, 59, 5, 3, 59, 5},   // right border at 79 still fits
      {21, 70, 5, 3, 60, 5},   // frameless: ends at column 78
      {11, 5, 22, 3, 5, 20},   // bottom border at 24, shadow row 25
      {11, 5, 30, 30, 5, -7},  // taller than the screen: not refused
  };
  for (const auto& c : cases) {
    WindowDesc d = window_at({.style = c.style, .x = c.x, .y = c.y, .rows = c.rows});
    ASSERT_EQ(w.menu_window(window_op::kLayOut, d, "", kExitItems), 0);
    EXPECT_EQ(d.x, c.want_x) << "style " << c.style << " x " << c.x;
    EXPECT_EQ(d.y, c.want_y) << "style " << c.style << " y " << c.y;
  }
  WindowDesc d = window_at({.style = 13, .x = 70, .y = 5, .rows = 3});
  ASSERT_EQ(w.menu_window(window_op::kOpen, d, "", kExitItems), 0);
  EXPECT_EQ(ch(77, 5), 0xBB);
  EXPECT_EQ(attr(78, 6), 0x08);  // the blank screen's 07h shaded
}

// The video memory counts the open windows standing on row 1: a terminal of 24 rows
// shows rows 1-24 while there are any.
TEST_F(WindowEngineTest, WindowsOnRowOneAreCountedWhileOpen) {
  // The tall window needs 22 + 2 = 24 rows, so opening it at row 10 moves it up to row 1. The
  // count must follow the final position, not the requested one.
  WindowDesc top = window_at({.style = 13, .x = 5, .y = 1, .rows = 3});
  WindowDesc lower = window_at({.style = 13, .x = 30, .y = 2, .rows = 3});
  WindowDesc tall = window_at({.style = 11, .x = 5, .y = 10, .rows = 22});
  ASSERT_EQ(w.menu_window(window_op::kOpen, lower, "", kExitItems), 0);
  EXPECT_EQ(video.windows_on_row_1, 0);
  ASSERT_EQ(w.menu_window(window_op::kOpen, top, "", kExitItems), 0);
  EXPECT_EQ(video.windows_on_row_1, 1);
  ASSERT_EQ(w.menu_window(window_op::kOpen, tall, "", kExitItems), 0);  // moved up to row 1
  EXPECT_EQ(tall.y, 1);
  EXPECT_EQ(video.windows_on_row_1, 2);
  w.menu_window(window_op::kClose, tall, "", kExitItems);
  // Closing without restoring the screen must give the count back too.
  w.menu_window(window_op::kCloseLeavingDrawn, top, "", kExitItems);
  EXPECT_EQ(video.windows_on_row_1, 0);
  w.menu_window(window_op::kClose, lower, "", kExitItems);
  EXPECT_EQ(video.windows_on_row_1, 0);
}

TEST_F(WindowEngineTest, ShadowShadesEachKindOfAttribute) {
  // A background becomes the foreground on black; a bright foreground on black loses its
  // brightness; a dark one on black becomes dark grey.
  const struct {
    uint8_t under, shaded;
  } cases[] = {{0x9F, 0x09}, {0x1E, 0x01}, {0x0F, 0x07}, {0x0C, 0x04}, {0x07, 0x08}, {0x00, 0x08}};
  for (const auto& c : cases) {
    // A new platform and Ui per case, so that no shadow of an earlier window lies under the next
    // one.
    test::TestPlatform tp2;
    Ui ui2{tp2.platform()};
    for (int y = 1; y <= kScreenRows; ++y)
      for (int x = 1; x <= kScreenColumns; ++x) ui2.video.at(x, y).attr = c.under;
    WindowDesc d = window_at({.style = 11, .x = 10, .y = 5, .rows = 2, .fill_attr = slot_mark(0)});
    ASSERT_EQ(ui2.windows.menu_window(window_op::kOpen, d, "", " A~"), 0);
    // Frame and interior end at x + width + 1 and y + rows + 1; the shadow lies one cell further.
    const int right = d.x + d.width + 2, bottom = d.y + d.rows + 2;
    EXPECT_EQ(ui2.video.at(right, d.y + 1).attr, c.shaded) << std::hex << int(c.under) << " right";
    EXPECT_EQ(ui2.video.at(d.x + 1, bottom).attr, c.shaded) << std::hex << int(c.under) << " below";
  }
}

// The widest windows that fit (77 or 76 inner columns with a frame, 80 or 79 without)
// are moved only as far as column 1, never past the left edge, so none of their cells
// is lost.
TEST_F(WindowEngineTest, WidestWindowsAreMovedNoFurtherThanColumnOne) {
  struct Case {
    int16_t style;
    int width;
    uint8_t corner;  // top-left cell: the frame's corner, or the first character
  } cases[] = {{11, 77, 0xDA}, {13, 77, 0xC9}, {11, 76, 0xDA}, {21, 80, 'a'}, {20, 79, 'a'}};
  for (const auto& c : cases) {
    test::TestPlatform tp2;
    Ui ui2{tp2.platform()};
    WindowDesc d;
    d.style = c.style;
    d.x = 2;
    d.y = 5;
    // The Z marks the last column of the item, so a window cut off on the right shows up as surely
    // as one pushed past the left edge.
    const std::string item = std::string(static_cast<size_t>(c.width - 1), 'a') + "Z~";
    const std::string where = "style " + std::to_string(c.style) + " width " + std::to_string(c.width);
    ASSERT_EQ(ui2.windows.menu_window(window_op::kOpen, d, "", item), 0) << where;
    EXPECT_GE(d.x, 1) << where;
    const int f = d.frame;
    // x + width + 2 * f - 1 is the window's last column without the shadow: 77 inner columns with
    // a frame at column 1 end at 79, and 80 without one end at 80.
    EXPECT_LE(d.x + d.width + 2 * f - 1, 80) << where << ": right edge on the screen";
    EXPECT_EQ(ui2.video.at(d.x + f + c.width - 1, d.y + f).ch, 'Z') << where;
    EXPECT_EQ(ui2.video.at(d.x + f, d.y + f).ch, 'a') << where << ": first character shown";
    EXPECT_EQ(ui2.video.at(d.x, d.y).ch, c.corner) << where << ": top-left cell shown";
  }
}

TEST(WindowFrames, BorderStylesByAdapter) {
  // Style 16 depends on the adapter: it has its own three character codes with EGA and falls back
  // to the double line without.
  struct Case {
    int16_t style;
    bool ega;
    const char* top;  // left corner, horizontal, right corner of the top row (width 2)
  } cases[] = {
      {13, false, "╔═╗"}, {13, true, "╔═╗"}, {16, false, "╔═╗"}, {16, true, "\x8C\x90\x8D"},
      {14, false, "┌─┐"}, {12, true, "╒═╕"},  {1, true, "┌─┐"},  {10, true, "   "},
  };
  for (const auto& c : cases) {
    test::TestPlatform tp;
    tp.console.ega = c.ega;
    Ui ui{tp.platform()};
    WindowDesc d;
    d.style = c.style;
    d.x = 1;
    d.y = 1;
    ASSERT_EQ(ui.windows.menu_window(window_op::kOpen, d, "", "X~"), 0);
    const std::string top = cp437(c.top);
    // Left corner, the horizontal twice, right corner. The item is one column wide but the frame
    // has two inner columns, which agrees with title size + 2 for an empty title.
    EXPECT_EQ(test::row_text(ui.video, 1, 1, 4), top.substr(0, 2) + top.substr(1))
        << "style " << c.style << (c.ega ? " EGA" : " CGA");
  }
}

TEST_F(WindowEngineTest, MouseMarkInTheTopBorder) {
  // Set before the window is opened, because the mark is drawn with the top border.
  w.has_mouse = true;
  WindowDesc d;
  d.style = 11;
  d.x = 5;
  d.y = 5;
  ASSERT_EQ(w.menu_window(window_op::kOpen, d, "", " Item~"), 0);
  EXPECT_EQ(test::row_glyphs(video, 5, 5, 11), "┌■────┐");
}

TEST_F(WindowEngineTest, TooWideShowsTheErrorLineAndReturnsTwo) {
  fill_pattern();
  const VideoMemory before = video;
  std::string shown;
  // The error line is gone again when menu_window returns, so it is captured while the engine
  // polls for the key.
  tp.keyboard.on_poll = [&] { shown = row(12); };
  tp.keyboard.push_char('x');

  WindowDesc d;
  d.style = 11;
  d.x = 1;
  d.y = 5;
  const std::string items = std::string(78, 'a') + "~";
  // 78 columns and two of frame make the 80 of the message. Although that equals the screen width,
  // it is refused; 77 gives 79 and leaves column 80 for the shadow.
  EXPECT_EQ(w.menu_window(window_op::kOpen, d, "", items), 2);
  EXPECT_FALSE(d.is_open());
  // substr counts from 0, so offset 5 is column 6, where the message starts; its 33 characters put
  // the suffix at offset 38.
  EXPECT_EQ(shown.substr(5, 33), "Menu too wide[ 80] for the screen");
  EXPECT_EQ(shown.substr(38, 29), cp437("  ═\x10PRESS ANY KEY TO CONTINUE"));
  EXPECT_EQ(tp.speaker.beeps, 1);
  EXPECT_EQ(tp.speaker.last_hz, 2000);
  EXPECT_EQ(tp.speaker.last_ms, 50);
  EXPECT_EQ(changed_outside_clock(video, before), 0) << "nothing drawn, the error line restored";

  // One column less fits.
  EXPECT_EQ(w.menu_window(window_op::kOpen, d, "", std::string(77, 'a') + "~"), 0);
}

TEST_F(WindowEngineTest, ErrorLineColours) {
  uint8_t msg_attr = 0, suffix_attr = 0;
  tp.keyboard.on_poll = [&] {
    msg_attr = attr(6, 12);
    // The message has 24 characters from column 6, so the suffix starts at 30; four more skip its
    // two blanks, line and arrow and reach the P of PRESS. Its attribute differs from the message
    // only in bit 7.
    suffix_attr = attr(6 + 24 + 4, 12);
  };
  tp.keyboard.push_char(' ');
  w.show_error_line("Cannot close this window");
  EXPECT_EQ(msg_attr, 0x70);
  EXPECT_EQ(suffix_attr, 0xF0);
}

TEST_F(WindowEngineTest, NestedWindowsRestoreExactlyWhatTheyCovered) {
  fill_pattern();
  // The outer window has to bring this cursor position back when it closes, after the cursor has
  // been moved in between.
  ui.screen.set_cursor_pos(7, 9);
  ui.screen.set_text_attr(0x1E);
  const VideoMemory before = video;
  WindowDesc outer, inner, bar;
  outer.style = 13;
  outer.x = 10;
  outer.y = 4;
  outer.rows = 3;
  inner.style = 11;
  inner.x = 20;
  inner.y = 6;
  inner.rows = 5;
  bar.style = 20;
  bar.x = 15;
  // Row 8 is the outer window's bottom border and lies inside the inner one, and columns 15 to 34
  // cross both, so the bar saves cells of each.
  bar.y = 8;
  ASSERT_EQ(w.menu_window(window_op::kOpen, outer, "", kExitItems), 0);
  const VideoMemory with_outer = video;
  ui.screen.set_cursor_pos(30, 20);
  ASSERT_EQ(w.menu_window(window_op::kOpen, inner, "T", " 1~ 2~ 3~ 4~ 5~"), 0);
  const VideoMemory with_inner = video;
  ASSERT_EQ(w.menu_window(window_op::kOpen, bar, "", " Wide bar over both ~"), 0);

  // Closing takes no title or items: the descriptor alone says what to restore.
  EXPECT_EQ(w.menu_window(window_op::kClose, bar, "", ""), 0);
  EXPECT_EQ(changed_outside_clock(video, with_inner), 0);
  EXPECT_EQ(w.menu_window(window_op::kClose, inner, "", ""), 0);
  EXPECT_EQ(changed_outside_clock(video, with_outer), 0);
  // Each window keeps its own cursor position: the inner one gives back column 30, set after the
  // outer was opened, and the outer then gives back 7, 9.
  EXPECT_EQ(video.cursor_x, 30);
  EXPECT_EQ(w.menu_window(window_op::kClose, outer, "", ""), 0);
  EXPECT_EQ(changed_outside_clock(video, before), 0);
  EXPECT_EQ(video.cursor_x, 7);
  EXPECT_EQ(video.cursor_y, 9);
  EXPECT_EQ(ui.screen.text_attr(), ui.screen.normal_attr()) << "the attribute of the open";
  EXPECT_FALSE(outer.is_open());
}

TEST_F(WindowEngineTest, ClosingTwiceShowsCannotClose) {
  WindowDesc d;
  d.style = 11;
  d.x = 5;
  d.y = 5;
  ASSERT_EQ(w.menu_window(window_op::kOpen, d, "", " A~"), 0);
  ASSERT_EQ(w.menu_window(window_op::kCloseLeavingDrawn, d, "", ""), 0);
  EXPECT_EQ(ch(5, 5), 0xDA) << "op 31 leaves the window drawn";

  std::string shown;
  tp.keyboard.on_poll = [&] { shown = row(12, 6, 29); };
  tp.keyboard.push_char(' ');
  // The second close still returns 0; a caller can tell that it did not succeed from current,
  // which is -1.
  EXPECT_EQ(w.menu_window(window_op::kClose, d, "", ""), 0);
  EXPECT_EQ(shown, "Cannot close this window");
  EXPECT_EQ(d.current, -1);
  EXPECT_EQ(ch(5, 5), 0xDA);
}

TEST_F(WindowEngineTest, AdapterTypeOperation) {
  // The number is a mask on the detected type, and the result becomes the adapter type: 15 & 3 = 3
  // and 15 & 7 = 7, while 0 forces monochrome.
  EXPECT_EQ(w.menu_window(window_op::set_adapter_type(3)), 3);
  EXPECT_EQ(ui.screen.adapter_type, 3);
  EXPECT_EQ(w.menu_window(window_op::set_adapter_type(7)), 7);
  EXPECT_EQ(w.menu_window(window_op::set_adapter_type(0)), 0);
  tp.console.ega = false;
  // Without EGA the type is 3, so even mask 7 leaves only 3.
  EXPECT_EQ(w.menu_window(window_op::set_adapter_type(7)), 3) << "detected afresh for every mask";
  tp.console.monochrome = true;
  EXPECT_EQ(w.menu_window(window_op::set_adapter_type(7)), 0);
}

TEST_F(WindowEngineTest, FirstUseDetectsAMonochromeAdapter) {
  // The Ui already exists when the console's answers are changed, so a type found at construction
  // would be wrong; the first menu_window call has to do the detection.
  tp.console.monochrome = true;
  tp.console.ega = false;
  WindowDesc d;
  d.fill_attr = slot_mark(3);
  ASSERT_EQ(w.menu_window(window_op::kLayOut, d, "", " A~"), 0);
  EXPECT_EQ(ui.screen.adapter_type, 0);
}

TEST_F(WindowEngineTest, ColumnByColumnItemGrid) {
  WindowDesc d = window_at({.style = 11, .x = 5, .y = 5, .rows = 3});
  // Stored in the engine, so it also applies to windows already open: the switch back below
  // changes where item 4 of this window is reported.
  EXPECT_EQ(w.menu_window(window_op::kItemsColumnByColumn), 0);
  ASSERT_EQ(w.menu_window(window_op::kOpen, d, "", "aa~bb~cc~dd~ee~ff~gg~"), 0);
  // Seven items in three rows need three columns: 3 * 2 + 2 gaps = 8. The two unused places in the
  // last column stay blank.
  EXPECT_EQ(d.width, 8);
  EXPECT_EQ(row(6, 6, 13), "aa dd gg");
  EXPECT_EQ(row(8, 6, 13), "cc ff   ");
  EXPECT_EQ(w.menu_window(window_op::kItemsRowByRow), 0);
  EXPECT_EQ(w.item_row(d, 4), 7) << "row by row: three items per row";
  EXPECT_EQ(w.item_col(d, 4), 6);
}

// Descriptors no caller passes: the engine must neither crash nor write past its
// tables or the screen (the sanitizer build checks the memory side).
TEST_F(WindowEngineTest, AbsurdDescriptorsAreSurvived) {
  struct Case {
    int16_t style, x, y, rows;
    int items;
    int16_t want;
  } cases[] = {
      {11, 5, 5, -5, 3, 3},       // negative size: no saved screen
      {11, 5, 5, 30000, 3, 3},    // absurdly tall: no saved screen
      {11, 5, 5, 0, 3, 0},        {99, 5, 5, 2, 3, 0},      {-4, 5, 5, 2, 3, 0},
      {21, -300, -300, 2, 3, 0},  {21, 32000, 32000, 2, 3, 0},
      {20, 1, 1, 150, 250, 0},    // more items than the hot tables hold
      {11, 5, 5, 2, 0, 0},        // no items at all
  };
  for (const auto& c : cases) {
    test::TestPlatform tp;
    Ui ui{tp.platform()};
    std::string items;
    for (int i = 0; i < c.items; ++i) items += "I~";
    WindowDesc d = window_at({.style = c.style, .x = c.x, .y = c.y, .rows = c.rows});
    // If opening succeeds without an error line, this blank stays queued and is the first key the
    // choose call gets.
    tp.keyboard.push_char(' ');  // for an error line
    tp.keyboard.push_scan(scan::End);
    tp.keyboard.push_scan(scan::Up);
    tp.keyboard.push_scan(scan::Right);
    tp.keyboard.push_char(0x0D);
    const std::string where = "style " + std::to_string(c.style) + " rows " + std::to_string(c.rows);
    EXPECT_EQ(ui.windows.menu_window(window_op::kOpen, d, "", items), c.want) << where;
    // 199 is the highest item number kept, so the 250-item case has to be cut down before the hot
    // letters are stored.
    EXPECT_LE(d.count, 199) << where;
    if (d.is_open()) {
      // Depending on the case, the queued keys may not end the choice; running out of script is
      // then a valid end, and only current is checked.
      try {
        ui.windows.menu_window(window_op::kChoose, d, "", items);
      } catch (const ScriptExhausted&) {
      }
      EXPECT_LE(d.current, d.count) << where;
      tp.keyboard.push_char(' ');
      EXPECT_EQ(ui.windows.menu_window(window_op::kClose, d, "", items), 0) << where;
    }
  }
}

}  // namespace
}  // namespace bl
