// The virtual pointer the terminal's mouse reports drive.
#include <gtest/gtest.h>

#include "platform/terminal_mouse.h"

namespace bl {
namespace {

// In the xterm mouse encoding 32 marks movement and 3 in the low bits means no button, so 35 is a
// move with nothing held. The last field is false only for a release.
MouseReport motion(int x, int y) { return {35, x, y, true}; }
MouseReport press(int button, int x = 10, int y = 10) { return {button, x, y, true}; }
MouseReport release(int button, int x = 10, int y = 10) { return {button, x, y, false}; }

TEST(TerminalMouse, TheVirtualPointerFollowsTheRealOneScaledByTheRatio) {
  TerminalMouse m(true);
  ASSERT_TRUE(m.reset());
  EXPECT_EQ(m.position_and_buttons().x, 320);
  EXPECT_EQ(m.position_and_buttons().y, 100);
  m.take(motion(70, 3));  // the first report only says where the real pointer is
  EXPECT_EQ(m.position_and_buttons().x, 320);

  // At this ratio one cell moves the pointer 8 pixels on either axis: two columns right give 320 +
  // 16, one row up gives 100 - 8.
  m.set_mickey_ratio(kDefaultMickeysX, kDefaultMickeysY);
  m.take(motion(72, 2));
  EXPECT_EQ(m.position_and_buttons().x, 336) << "two cells at the default ratio";
  EXPECT_EQ(m.position_and_buttons().y, 92);

  m.set_mickey_ratio(kDefaultMickeysX * 3, kDefaultMickeysY);
  m.take(motion(73, 2));
  m.take(motion(74, 2));
  EXPECT_EQ(m.position_and_buttons().x, 341) << "16 / 3 pixels, the rest kept";
  // Three cells at 8/3 pixels make exactly 8, so 336 + 8 = 344. Dropping the fraction at each
  // report would give only 2 per cell and end at 342.
  m.take(motion(75, 2));
  EXPECT_EQ(m.position_and_buttons().x, 344);

  // Ratios below 1 count as 1; the pointer stays on the screen.
  m.set_mickey_ratio(0, -5);
  m.take(motion(76, 3));
  EXPECT_EQ(m.position_and_buttons().x, TerminalMouse::kMaxX);
  EXPECT_EQ(m.position_and_buttons().y, TerminalMouse::kMaxY);
  m.take(motion(1000000, 1));
  EXPECT_EQ(m.position_and_buttons().y, 0);
}

TEST(TerminalMouse, SetPositionMovesTheVirtualPointerAlone) {
  TerminalMouse m(true);
  (void)m.reset();
  m.take(motion(5, 5));
  // The last reported cell stays (5, 5), so the next report at column 6 counts as one cell, 8
  // pixels from the new position.
  m.set_position(100, 50);
  m.take(motion(6, 5));
  EXPECT_EQ(m.position_and_buttons().x, 108);
  EXPECT_EQ(m.position_and_buttons().y, 50);
  m.set_position(-3, 30000);
  EXPECT_EQ(m.position_and_buttons().x, 0);
  EXPECT_EQ(m.position_and_buttons().y, TerminalMouse::kMaxY);
}

TEST(TerminalMouse, ButtonsFollowPressAndRelease) {
  TerminalMouse m(true);
  (void)m.reset();
  m.take(press(0));
  m.take(press(2));
  EXPECT_EQ(m.position_and_buttons().buttons, kMouseLeft | kMouseRight);
  // A press shows in at least two queries, even when released earlier. This second query uses up
  // that minimum for left and right, so the release below takes effect at once.
  EXPECT_EQ(m.position_and_buttons().buttons, kMouseLeft | kMouseRight);
  m.take(release(0));
  EXPECT_EQ(m.position_and_buttons().buttons, kMouseRight);
  m.take({34, 11, 10, true});  // dragging with the right button: still held
  EXPECT_EQ(m.position_and_buttons().buttons, kMouseRight);
  m.take({64, 11, 10, true});  // the wheel: no button
  m.take({1 | 16, 11, 10, true});  // Ctrl+middle: the modifiers do not matter
  EXPECT_EQ(m.position_and_buttons().buttons, kMouseRight | kMouseMiddle);
  // Right has been seen often enough and drops immediately. Middle was seen by one query only, so
  // it shows once more.
  m.take(motion(12, 10));  // moving with nothing held: a lost release is made good
  EXPECT_EQ(m.position_and_buttons().buttons, kMouseMiddle) << "the middle press is owed one query";
  EXPECT_EQ(m.position_and_buttons().buttons, 0);
}

TEST(TerminalMouse, AClickWithinOneReadIsReportedByTwoQueries) {
  TerminalMouse m(true);
  (void)m.reset();
  m.take(press(1));
  m.take(release(1));
  // A move with nothing held must not cancel the click still waiting to be reported.
  m.take(motion(11, 10));
  EXPECT_EQ(m.position_and_buttons().buttons, kMouseMiddle);
  EXPECT_EQ(m.position_and_buttons().buttons, kMouseMiddle);
  EXPECT_EQ(m.position_and_buttons().buttons, 0);
}

TEST(TerminalMouse, WithoutAMouseTheResetSaysAbsentAndReportsAreIgnored) {
  TerminalMouse m(false);
  EXPECT_FALSE(m.reset());
  m.take(press(0));
  EXPECT_EQ(m.position_and_buttons().buttons, 0);
}

}  // namespace
}  // namespace bl
