/*
 * Checks the key-help line in row 25, the message box above it and the stack of action boxes,
 * mostly by comparing copies of the video memory. A message is closed again when show_message
 * returns, so its look is captured by a poll hook during the key wait, and its answer must be
 * queued beforehand. Action boxes stay open between calls and are compared directly. Many tests
 * end by checking that the cells beneath have come back.
 */
#include "screen/ui_fixture.h"

namespace bl {
namespace {

using test::changed_outside_clock;

struct MessagesTest : test::UiTest {
  Messages& m = ui.messages;
  // Characters and attributes of row 25 as "c:aa" pairs would be unreadable; the tests
  // compare the text and pick attributes.
  std::string line() const { return row(25, 1, 79); }
};

TEST_F(MessagesTest, KeyHelpColoursArrowsAndBars) {
  ui.keyhelp.set_help_present(true);
  video.at(80, 25) = Cell{'Z', 0x1E};
  m.show_keyhelp("F1-Help ESC-Previous\xFFMenu");
  // A hyphen turns into the arrow 0x10 and a blank into the bar 0xB3, but 0xFF stays as it is,
  // which keeps "Previous" and "Menu" in one label. The literal is split before ESC because E
  // would otherwise be read as another hex digit.
  EXPECT_EQ(row(25, 1, 26), "F1\x10Help\xB3""ESC\x10Previous\xFFMenu\xB3");
  // Key names and their arrows carry 0x74; labels, bars and the empty rest carry 0x70.
  const struct { int col; uint8_t attr; } cells[] = {
      {1, 0x74}, {2, 0x74}, {3, 0x74}, {4, 0x70}, {8, 0x70}, {9, 0x74}, {12, 0x74},
      {13, 0x70}, {21, 0x70}, {26, 0x70}, {27, 0x70}, {28, 0x70}, {79, 0x70}};
  for (const auto& c : cells) EXPECT_EQ(attr(c.col, 25), c.attr) << "column " << c.col;
  EXPECT_EQ(row(25, 28, 79), std::string(52, ' '));
  EXPECT_EQ(video.at(80, 25), (Cell{'Z', 0x1E})) << "column 80 is never touched";
}

TEST_F(MessagesTest, KeyHelpWithoutHelpFileDropsF1Help) {
  // The blank at the end of a wanted text catches leftovers of the round before: column 8 held the
  // c of "Cancel" and must be blank after the shorter "F2-Hex".
  const struct { const char* text; const char* shown; } cases[] = {
      {"F1-Help ESC-Cancel", "ESC\x10" "Cancel\xB3 "},
      {"F2-Hex", "F2\x10Hex\xB3 "},           // seven characters or fewer: shown whole
      {"Esc-Out more", "Esc\x10Out\xB3more"},  // does not start with F
  };
  for (const auto& c : cases) {
    m.show_keyhelp(c.text);
    const std::string want = c.shown;
    EXPECT_EQ(row(25, 1, static_cast<int>(want.size())), want) << c.text;
  }
}

TEST_F(MessagesTest, TrailingKeyNamesAreClosedByABar) {
  ui.keyhelp.set_help_present(true);
  // The conversion makes the corner character a single byte, so the size of the text equals the
  // number of columns it takes.
  const std::string text = cp437("F1-Help ESC-eXit \x11┘/[char]-Select \x1B\x1A Home End");
  m.show_keyhelp(text);
  // Columns count from 1, so this is the column of the final d and the closing bar stands one
  // further.
  const int last = static_cast<int>(text.size());
  EXPECT_EQ(row(25, last - 7, last + 1), "Home End\xB3");
  EXPECT_EQ(attr(last - 4, 25), 0x74) << "a blank among key names stays in the key colour";
  EXPECT_EQ(attr(last, 25), 0x74);
  EXPECT_EQ(attr(last + 1, 25), 0x70);
}

TEST_F(MessagesTest, KeyHelpLongerThanTheLineIsCut) {
  ui.keyhelp.set_help_present(true);
  video.at(80, 25) = Cell{'Z', 0x1E};
  // With 103 characters the text would run past the row's end if it were not cut at column 79.
  m.show_keyhelp("F1-" + std::string(100, 'x'));
  EXPECT_EQ(ch(79, 25), 'x');
  EXPECT_EQ(video.at(80, 25), (Cell{'Z', 0x1E}));
}

TEST_F(MessagesTest, KeyHelpOnAMonochromeAdapterIsMapped) {
  // On this adapter the key colour 0x74 becomes 0x78, while 0x70 stays the same.
  ui.screen.adapter_type = 0;
  m.show_keyhelp("ESC-Cancel");
  EXPECT_EQ(attr(1, 25), 0x78);
  EXPECT_EQ(attr(5, 25), 0x70);
}

TEST_F(MessagesTest, KeyHelpSaveStackNestsAndSurvivesMisuse) {
  ui.keyhelp.set_help_present(true);
  m.show_keyhelp("F1-Help");
  const VideoMemory first = video;
  m.push_keyhelp();
  EXPECT_EQ(line(), std::string(79, ' '));
  EXPECT_EQ(attr(40, 25), 0x70);
  m.show_keyhelp("F2-Second");
  const VideoMemory second = video;
  // These bring the total to seven pushes, two more than there are copies. The surplus must still
  // be counted: if it were dropped, the six pops below would use up all five copies and already
  // show the first line.
  for (int i = 0; i < 6; ++i) m.push_keyhelp();  // beyond the five saved copies
  for (int i = 0; i < 6; ++i) m.pop_keyhelp();
  EXPECT_EQ(row(25), test::row_text(second, 25)) << "the pushes beyond the capacity pair up";
  m.pop_keyhelp();
  EXPECT_EQ(test::changed_cells(video, first), 0);
  m.pop_keyhelp();  // nothing left: no effect
  EXPECT_EQ(test::changed_cells(video, first), 0);
}

TEST_F(MessagesTest, ThreeLineMessageStandsAboveTheKeyHelpLine) {
  fill_pattern();
  const VideoMemory before = video;
  VideoMemory during;
  // Copies the screen while the box is open; after the call there is nothing of it left to look
  // at.
  tp.keyboard.on_poll = [&] { during = video; };
  tp.keyboard.push_char('y');

  EXPECT_EQ(m.show_message(" First line~ Second~ Third~"), 'Y');
  // Three text lines in rows 19 to 21 plus two borders take rows 18 to 22, and the shadow falls on
  // row 23.
  EXPECT_EQ(m.message_window.y, 18);
  EXPECT_EQ(test::row_glyphs(during, 18, 2, 16), "┌─┤ MESSAGE ├─┐");
  EXPECT_EQ(test::row_text(during, 19, 3, 13), " First line");
  EXPECT_EQ(test::row_text(during, 21, 3, 8), " Third");
  EXPECT_EQ(test::row_glyphs(during, 22, 2, 3), "└─");
  EXPECT_EQ(during.at(4, 23).attr, before.at(4, 23).attr >> 4) << "shadow row (the pattern's background)";
  EXPECT_EQ(test::row_text(during, 25, 1, 14), "ESC\x10" "Cancel\xB3" "ANY");
  EXPECT_EQ(during.at(3, 19).attr, 0x17) << "messaGes slot colours";
  EXPECT_EQ(tp.speaker.beeps, 1);
  EXPECT_EQ(changed_outside_clock(video, before), 0) << "box closed, key-help line restored";
}

// A hot key in a message's key wait may show a message of its own (no help file, no
// macro): the outer box must come back whole and close whole.
TEST_F(MessagesTest, AMessageFromAHotKeyInsideAnotherLeavesBothWhole) {
  struct MessageOnF1 final : HotKeyHandler {
    Messages* m = nullptr;
    // Runs inside the outer message's key wait, so the inner call uses the same Messages object
    // while the outer box is still open.
    void show_help() override { m->show_message(" Inner~"); }
  } hot_keys;
  hot_keys.m = &m;
  ui.keys.set_hot_keys(&hot_keys);
  fill_pattern();
  const VideoMemory before = video;
  std::vector<std::string> outer_rows;
  // Row 21 holds the outer box's third line. The last entry is from the wait for y, after the
  // inner box has closed.
  tp.keyboard.on_poll = [&] { outer_rows.push_back(row(21, 3, 8)); };
  tp.keyboard.push_scan(scan::F1);
  tp.keyboard.push_char('x');  // answers the inner message
  tp.keyboard.push_char('y');  // answers the outer one

  EXPECT_EQ(m.show_message(" First~ Second~ Third~"), 'Y');
  ASSERT_FALSE(outer_rows.empty());
  EXPECT_EQ(outer_rows.back(), " Third") << "the outer box is back after the inner one";
  EXPECT_FALSE(m.message_window.is_open());
  EXPECT_EQ(changed_outside_clock(video, before), 0) << "both boxes closed, nothing left behind";
  // The handler is a local of this test, so the pointer to it must be taken back before it goes
  // out of scope.
  ui.keys.set_hot_keys(nullptr);
}

TEST_F(MessagesTest, MessageResultForEachKind) {
  // Letters come back in upper case, Esc as 0, and the bracket as 0x3B rather than its own
  // character code.
  const struct { KeyEvent key; int16_t result; } cases[] = {
      {plain_key('y'), 0x59}, {plain_key('Y'), 0x59}, {plain_key(0x1B), 0},
      {extended_key(scan::F2), 0x3C}, {plain_key('['), 0x3B}, {plain_key(0x0D), 0x0D},
      {plain_key('7'), '7'},
  };
  for (const auto& c : cases) {
    tp.keyboard.push(c.key);
    EXPECT_EQ(m.show_message(" Question?~"), c.result)
        << "key " << c.key.char_code << "/" << c.key.scan_code;
  }
}

TEST_F(MessagesTest, ExpiredWaitCountsAsEsc) {
  ui.keys.set_key_timeout(2, true);
  tp.keyboard.push_idle(5000);
  // Queued behind the idle time, so a result of 0 instead of 'N' shows that the wait ended before
  // this key was read.
  tp.keyboard.push_char('n');
  EXPECT_EQ(m.show_message(" Waiting~"), 0);
  EXPECT_EQ(ui.keys.last_key(), KeyEvent{});
}

TEST_F(MessagesTest, ActionBoxStackWithTwoLabels) {
  // A mouse is reported as present so that the missing mark in the box's border is a property of
  // action boxes and not of the setup.
  ui.windows.has_mouse = true;
  fill_pattern();
  const VideoMemory before = video;
  m.action_box(action::kPrinting);
  EXPECT_EQ(m.action_depth, 1);
  EXPECT_EQ(m.action_window.y, 20);
  EXPECT_EQ(test::row_glyphs(video, 20, 2, 13), "┌─┤ ACTION ├") << "no mouse mark";
  EXPECT_EQ(row(21, 3, 25), " Print        /       \xB3");
  // Kept to prove that popping the second box draws the first one again cell for cell.
  const VideoMemory with_print = video;

  m.action_box(action::kReadDirectory);
  EXPECT_EQ(m.action_depth, 2);
  EXPECT_EQ(row(21, 3, 17), " Read Directory");
  // A plain border line, 0xC4, stands where a mouse mark would otherwise show.
  EXPECT_EQ(ch(3, 20), 0xC4);

  m.action_box(action::kPop);
  EXPECT_EQ(m.action_depth, 1);
  EXPECT_EQ(row(21, 3, 25), " Print        /       \xB3");
  EXPECT_EQ(ch(3, 20), 0xC4) << "reopened without the mouse mark too";
  EXPECT_EQ(test::changed_cells(video, with_print), 0);

  m.action_box(action::kPop);
  EXPECT_EQ(m.action_depth, 0);
  EXPECT_EQ(test::changed_cells(video, before), 0);
  m.action_box(action::kPop);  // nothing to pop
  EXPECT_EQ(m.action_depth, 0);
  EXPECT_EQ(test::changed_cells(video, before), 0);
  EXPECT_EQ(tp.keyboard.reads, 0) << "no error line: nothing was closed twice";
}

TEST_F(MessagesTest, ActionBoxDisabledBetweenCodes140And150) {
  const VideoMemory before = video;
  m.action_box(action::kDisable);
  // While disabled, a request neither draws nor raises the depth, so there is no box here that
  // would need a pop.
  m.action_box(action::kPrinting);
  EXPECT_EQ(m.action_depth, 0);
  EXPECT_EQ(test::changed_cells(video, before), 0);
  m.action_box(action::kEnable);
  m.action_box(action::kPrinting);
  EXPECT_EQ(m.action_depth, 1);
  EXPECT_TRUE(m.action_window.is_open());
}

}  // namespace
}  // namespace bl
