/*
 * Runs the whole program through a Scenario with a few scripted keys, then reads the screen it
 * left together with the settings and window state behind it. run() gives false when the keys are
 * used up while the program still waits, so ASSERT_FALSE also says that the picture belongs to a
 * live session. Positions count from 1, but row() takes the row and then a range of columns, while
 * attr() takes the column first and then the row.
 */
#include <gtest/gtest.h>

#include "platform/key_event.h"
#include "shell_scenario.h"

namespace bl::test {
namespace {

// The five 14-character items with one blank between them, at columns 3, 18, 33, 48, 63.
const std::string kBarNoFile =
    "    setUp     " " " "     view     " " " "     edit     " " " "    print     " " " "     eXit     ";
// Upper case marks the hot letters: U and X are there without a file, and V, E and P join them
// once one is open.
const std::string kBarWithFile =
    "    setUp     " " " "     View     " " " "     Edit     " " " "    Print     " " " "     eXit     ";

TEST(MainScreen, RowsOfTheMainScreenWithoutAFile) {
  Scenario s;
  ASSERT_FALSE(s.run());
  EXPECT_EQ(s.row(1), "╒═╡ BYTELORE File Utility Program ╞═════════════════════╡ 12-20-26 09:05.07 ╞═╕ ");
  EXPECT_EQ(s.row(2), "│░" + kBarNoFile + "░░│ ");
  EXPECT_EQ(s.row(24), "╘╡ BYTELORE Version 1.10 ╞" + glyphs("═", 52) + "╛ ");
  // No help file: the key-help line starts behind "F1-Help ".
  EXPECT_EQ(s.row(25), "ESC►eXit│◄┘/[char]►Select│←→ Home End│" + std::string(41, ' ') + " ");
  EXPECT_EQ(s.row(4, 9, 23), "Data Path═►C:\\░");
  EXPECT_EQ(s.row(5, 2, 78), glyphs("░", 77));
  EXPECT_NE(s.row(18).find("█"), std::string::npos) << s.screen();

  // Default colours on a VGA: frame white on grey, background shading, bar on setUp.
  EXPECT_EQ(s.attr(1, 1), 0x8F);
  // The high digit is the background and the low digit the text, so 9Fh for the chosen item and
  // F9h for the others are one pair swapped. A high digit of 8 or more is a bright background only
  // while blinking is off, hence the blink check below.
  EXPECT_EQ(s.attr(40, 12), 0x87);
  EXPECT_EQ(s.attr(3, 2), 0x9F);
  EXPECT_EQ(s.attr(18, 2), 0xF9);
  EXPECT_EQ(s.attr(69, 2), 0xF0) << "the hot letter X";
  EXPECT_FALSE(s.video().blink);
}

// The bar is drawn on the main screen and again before each function: its shadow on
// row 3 stays the background's shadow (08h for the default 87h), never darker.
TEST(MainScreen, MenuBarShadowIsShadedOnce) {
  Scenario s;
  s.tp->dir->write("data.txt", "hello");
  s.keys("V");
  s.key(scan::F10);
  s.keys("x");
  ASSERT_FALSE(s.run({"/G0", "/Fdata.txt"}));
  // The columns stop at 50 because the eXit pull-down opened by the x has its frame from column 56
  // on.
  for (int x : {4, 40, 50}) EXPECT_EQ(s.attr(x, 3), 0x08) << "column " << x << "\n" << s.screen();
  EXPECT_EQ(s.attr(3, 3), 0x87) << "left of the shadow";
}

TEST(MainScreen, SearchDialogColoursAreKnownBeforeItFirstOpens) {
  // Edit mode colours changed bytes and its cursor with them.
  Scenario s;
  ASSERT_FALSE(s.run());
  const WindowDesc& d = s.program->viewer().dialog.desc;
  EXPECT_EQ(d.text_attr, 0x2E);
  EXPECT_EQ(d.bar_attr, 0xE2);
  EXPECT_EQ(s.row(12).find("Menu"), std::string::npos) << s.screen();
}

TEST(MainScreen, ClockAdvancesWhileWaiting) {
  Scenario s;
  s.tp->keyboard.push_idle(3000);
  ASSERT_FALSE(s.run());
  EXPECT_EQ(s.row(1, 59, 75), "12-20-26 09:05.10");
}

TEST(MainScreen, OpenFileOffersViewEditPrintAndFillsThePanel) {
  Scenario s;
  s.tp->dir->write("sample.bin", std::string(1234, 'x'));
  ASSERT_FALSE(s.run({"/G0", "/Fsample.bin"}));
  EXPECT_EQ(s.row(2), "│░" + kBarWithFile + "░░│ ");
  EXPECT_EQ(s.row(5, 14, 34), "File Name═►SAMPLE.BIN");
  EXPECT_EQ(s.row(6, 19, 28), "Size═►1234");
  EXPECT_EQ(s.attr(23, 2), 0xF0) << "V is a hot letter now";
}

TEST(MainScreen, NegativeAnimationDelayShowsBackgroundInsteadOfTheLogo) {
  Scenario s;
  ASSERT_FALSE(s.run({"/G-1"}));
  for (int row = 18; row <= 23; ++row) {
    EXPECT_EQ(s.row(row, 2, 78), glyphs("░", 77)) << "row " << row;
    EXPECT_EQ(s.attr(40, row), 0x87) << "row " << row;
  }
}

TEST(MainScreen, LogoRowsAreSeventyFiveCharactersEndingInFF) {
  const std::string items = logo_artwork();
  size_t start = 0;
  int rows = 0;
  // Every row ends in its own '~', the last one included, so start must arrive exactly at the end:
  // 6 x (75 + 1) = 456 characters. Finding the first FFh at index 74 also rules out one earlier in
  // the row.
  for (size_t end = items.find('~'); end != std::string::npos; end = items.find('~', start)) {
    const std::string line = items.substr(start, end - start);
    EXPECT_EQ(line.size(), 75u) << "row " << rows;
    EXPECT_EQ(static_cast<uint8_t>(line.back()), 0xFF) << "row " << rows;
    EXPECT_EQ(line.find('\xFF'), 74u) << "row " << rows;
    start = end + 1;
    ++rows;
  }
  EXPECT_EQ(rows, 6);
  EXPECT_EQ(start, items.size());
}

TEST(MainScreen, MonochromeAdapterPutsEverySlotTo2F) {
  Scenario s;
  s.tp->console.monochrome = true;
  s.tp->console.ega = false;
  ASSERT_FALSE(s.run());
  for (uint8_t slot : s.program->ui().windows.colours.slots()) EXPECT_EQ(slot, 0x2F);
  EXPECT_EQ(s.program->ui().screen.adapter_type, 0);
  // On the screen are the default 8Fh and 87h without their top bit, not the 2Fh that the slots
  // hold.
  EXPECT_EQ(s.attr(1, 1), 0x0F);
  EXPECT_EQ(s.attr(40, 12), 0x07);
}

TEST(MainScreen, MonitorOptionLimitsTheAdapter) {
  Scenario s;
  ASSERT_FALSE(s.run({"/G0", "/MC"}));
  EXPECT_EQ(s.program->ui().screen.adapter_type, 3);
  EXPECT_EQ(s.program->settings().monitor_mask, 3);
  EXPECT_EQ(s.program->ui().screen.colour_mask, 0x7F);
  EXPECT_EQ(s.attr(1, 1) & 0x80, 0) << "no bright backgrounds on CGA";
}

TEST(MainScreen, OptionsFromBlorAreOverriddenByTheCommandLine) {
  Scenario s({std::pair<std::string, std::string>{"BLOR", "/SBLOR /RBLOR /G0"}});
  ASSERT_FALSE(s.run({"/SARGS"}));
  EXPECT_EQ(s.program->settings().search_string, "ARGS");
  // The command line replaces only what it names: /S changes, while /R and /G keep their values
  // from BLOR.
  EXPECT_EQ(s.program->settings().replace_string, "BLOR");
  EXPECT_EQ(s.program->settings().animation_delay, 0);
}

TEST(MainScreen, FailedOpenAfterASuccessfulOneTakesViewEditPrintAway) {
  Scenario s;
  s.tp->dir->write("good.txt", "abc");
  s.keys(" ");  // the second message: the failed open
  // The /F options are taken in order: good.txt opens first, and the failure of nope.txt must
  // leave no file open, not fall back to good.txt.
  ASSERT_FALSE(s.run({"/G0", "/Fgood.txt", "/Fnope.txt"}));
  EXPECT_FALSE(s.program->current_file().is_open());
  EXPECT_EQ(s.row(2), "│░" + kBarNoFile + "░░│ ");
  EXPECT_EQ(s.row(5, 2, 78), glyphs("░", 77));
}

}  // namespace
}  // namespace bl::test
