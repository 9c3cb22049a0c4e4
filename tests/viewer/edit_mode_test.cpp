#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "viewer/edit_fixture.h"
#include "viewer/edit_mode.h"

namespace bl::test {
namespace {

std::string zeros(size_t n) { return std::string(n, '\0'); }

TEST_F(EditTest, ColoursAreDistinct) {
  open("x");
  edit();
  EXPECT_NE(changed_attr(), cursor_attr());
  EXPECT_NE(changed_attr(), page_attr());
  EXPECT_NE(cursor_attr(), page_attr());
}

TEST_F(EditTest, HexDigitsFourThenOneOverZero) {
  open(zeros(32));
  settings.hex_entry = 1;
  type("41");
  edit("W");
  // After 4: high digit and glyph changed, the cursor on the low digit of the same byte.
  const VideoMemory& after4 = wait(1);
  EXPECT_EQ(after4.at(12, 4).ch, '4');
  EXPECT_EQ(after4.at(13, 4).ch, '0');
  EXPECT_EQ(after4.at(61, 4).ch, 0x40);
  EXPECT_EQ(after4.cursor_x, 13);
  EXPECT_EQ(after4.cursor_y, 4);
  EXPECT_EQ(after4.at(12, 4).attr, cursor_attr());
  // After 1: 41h, the letter A, in the changed colour; the cursor on the next byte.
  const VideoMemory& after1 = wait(2);
  EXPECT_EQ(after1.at(13, 4).ch, '1');
  EXPECT_EQ(after1.at(61, 4).ch, 'A');
  for (int x : {12, 13, 61}) EXPECT_EQ(after1.at(x, 4).attr, changed_attr()) << x;
  for (int x : {15, 16, 62}) EXPECT_EQ(after1.at(x, 4).attr, cursor_attr()) << x;
  EXPECT_EQ(after1.cursor_x, 15);
  EXPECT_EQ(contents(), "A" + zeros(31));  // "Write it" on leaving
}

TEST_F(EditTest, FourThenRightKeepsTheLowDigit) {
  open("\x0F\x0F\x0F");
  settings.hex_entry = 1;
  type("4");
  press(scan::Right);
  type("2");
  edit("W");
  EXPECT_EQ(wait(2).cursor_x, 15);  // phase 0 on the next byte
  EXPECT_EQ(contents(), "\x4F\x2F\x0F");
}

TEST_F(EditTest, F2BetweenTheDigitsStartsTheByteAgain) {
  open("\x0F\x0F");
  settings.hex_entry = 1;
  type("4");
  press(scan::F2);
  press(scan::F2);
  type("2");
  edit("W");
  EXPECT_EQ(contents(), "\x2F\x0F");
  EXPECT_EQ(settings.hex_entry, 1);
}

TEST_F(EditTest, NonHexKeyBeepsAndSmallLettersShowCapital) {
  open(zeros(4));
  settings.hex_entry = -1;  // /HY
  type("g");
  edit();
  EXPECT_EQ(beeps(), 1);
  EXPECT_FALSE(file.page_modified());
  EXPECT_EQ(contents(), zeros(4));

  type("a");
  edit("W");
  EXPECT_EQ(wait(1).at(12, 4).ch, 'A');
  EXPECT_EQ(contents()[0], '\xA0');
}

TEST_F(EditTest, CharacterEntryTakesEveryKeyAsData) {
  open("....");
  settings.hex_entry = 0;
  keys().push_char(0x1B);
  keys().push_char('\r');
  type("z");
  edit("W");
  const VideoMemory& w = wait(3);
  EXPECT_EQ(w.at(12, 4).ch, '1');
  EXPECT_EQ(w.at(13, 4).ch, 'B');
  EXPECT_EQ(w.at(61, 4).ch, 0x1B);
  EXPECT_EQ(w.at(61, 4).attr, changed_attr());
  EXPECT_EQ(w.cursor_x, 64);  // on the character in character entry
  EXPECT_EQ(contents(), "\x1B\rz.");
}

TEST_F(EditTest, CursorAndPageAtTheEdges) {
  const KeyEvent left = extended_key(scan::Left), right = extended_key(scan::Right),
                 down = extended_key(scan::Down), pgdn = extended_key(scan::PgDn),
                 ctrl_end = extended_key(scan::CtrlEnd), f3 = extended_key(scan::F3);
  struct Case {
    const char* name;
    int64_t size, start;
    std::vector<KeyEvent> keys;
    int64_t page;
    int cursor, beeps;
  } cases[] = {
      {"Left on the first byte of page 320", 1000, 320, {left}, 304, 15, 0},
      {"Left on the file's first byte", 1000, 0, {left}, 0, 15, 0},
      {"Down on the last row", 1000, 0, std::vector<KeyEvent>(20, down), 16, 304, 0},
      {"Right on the last byte", 1000, 960, {ctrl_end, right}, 960, 39, 1},
      {"PgDn on the last page", 1000, 960, {right, pgdn}, 960, 0, 0},
      {"Ctrl+End, 1000 bytes", 1000, 0, {ctrl_end}, 960, 39, 0},
      {"Ctrl+End, 640 bytes", 640, 0, {ctrl_end}, 624, 15, 0},
      // The cursor always ends on a byte of the page: after a go-to past the end on the
      // file's last byte, in a file shorter than a line on its last byte.
      {"go-to past the end", 1000, 0, {right, f3, extended_key(scan::CtrlEnd)}, 992, 7, 1},
      {"Left in a 10-byte file", 10, 0, {left}, 0, 9, 0},
      {"empty file", 0, 0, {right, left, ctrl_end}, 0, -1, 1},
  };
  for (const Case& c : cases) {
    open(std::string(static_cast<size_t>(c.size), 'x'));
    file.set_page_offset(c.start);
    for (const KeyEvent& k : c.keys) keys().push(k);
    if (c.keys.size() == 3 && c.keys[1] == f3) type("5000\r");
    const int beeps_before = beeps();
    edit();
    EXPECT_EQ(file.page_offset(), c.page) << c.name;
    EXPECT_EQ(viewer.cursor.index, c.cursor) << c.name;
    EXPECT_EQ(beeps() - beeps_before, c.beeps) << c.name;
  }
}

TEST_F(EditTest, APageWithoutBytesRefusesData) {
  open("");
  type("7A");
  edit();
  EXPECT_EQ(beeps(), 2);
  EXPECT_FALSE(file.page_modified());
  EXPECT_EQ(contents(), "");

  open(std::string(32, 'x'));
  file.set_page_offset(32);  // a page that starts at the very end
  settings.hex_entry = 0;
  type("A");
  edit();
  EXPECT_EQ(beeps(), 3);
  EXPECT_EQ(contents(), std::string(32, 'x'));
}

std::string pattern(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('A' + i % 26);
  return s;
}

TEST_F(EditTest, WriteItWritesTheChangedBytesAtTheirOffsetAndKeepsAnotherProgramsChange) {
  const std::string data = pattern(1000);
  open(data);
  file.set_page_offset(320);
  settings.hex_entry = 0;
  press(scan::End);
  press(scan::Left);  // byte 638
  type("#");
  // Another program changes a byte of the page meanwhile: only the byte the user changed
  // is written back, so the other program's change stays.
  at_wait = [this](int n) {
    if (n == 4) {
      std::string now = contents();
      now[400] = '!';
      tp->dir->write("DATA.BIN", now);
    }
  };
  press(scan::PgDn);
  type("W");
  edit();
  std::string expected = data;
  expected[638] = '#';
  expected[400] = '!';
  EXPECT_EQ(contents(), expected);
  EXPECT_EQ(file.page_offset(), 640);
  // The question was asked before the new page was read.
  ASSERT_GE(waits.size(), 5u);
  EXPECT_NE(row_text(wait(4), 12, 30, 79).find("This DISPLAY BLOCK MODIFIED"), std::string::npos) << screen_dump(wait(4));
  EXPECT_EQ(row_text(wait(4), 4, 3, 10), "    320 ");
}

TEST_F(EditTest, IgnoreChangesWritesNothingAndShowsTheOldBytes) {
  const std::string data = pattern(1000);
  for (const std::string answer : {"I", "\x1B"}) {
    open(data);
    settings.hex_entry = 0;
    type("##");
    press(scan::PgDn);
    type(answer);
    press(scan::PgUp);
    edit();
    EXPECT_EQ(contents(), data) << answer;
    const VideoMemory& back = waits.back();
    EXPECT_EQ(row_text(back, 4, 61, 64), "ABCD") << answer;
    EXPECT_EQ(back.at(61, 4).attr, cursor_attr());
    EXPECT_EQ(back.at(62, 4).attr, page_attr()) << "no changed colour is left";
  }
}

TEST_F(EditTest, WriteBackNeverLengthensAShortenedFile) {
  open(pattern(1000));
  file.set_page_offset(320);
  settings.hex_entry = 0;
  type("#");
  at_wait = [this](int n) {
    if (n == 1) std::filesystem::resize_file(host(), 400);
  };
  edit("W ");
  EXPECT_EQ(std::filesystem::file_size(host()), 400u);
  EXPECT_EQ(contents().substr(320), "#" + pattern(1000).substr(321, 79));
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find("shorter"), std::string::npos) << messages.back();
}

TEST_F(EditTest, SearchPutsTheCursorOnTheMatchOrLeavesIt) {
  std::string data(2000, '.');
  data.replace(1234, 4, "FIND");
  open(data);
  settings.search_string = "FIND";
  press(scan::F5);
  edit();
  EXPECT_EQ(viewer.search.last_found, 1234);
  EXPECT_EQ(file.page_offset() + viewer.cursor.index, 1234);

  // No further match: the message, and the cursor stays where it was.
  press(scan::Right);
  press(scan::F5);
  type(" ");
  edit();
  EXPECT_EQ(viewer.cursor.index, 1);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), " String \"FIND\" not found!~");

  // The dialog closed without searching leaves last_found at -1: the cursor stays.
  press(scan::Right);
  press(scan::F4);
  press(scan::F10);
  edit();
  EXPECT_EQ(viewer.cursor.index, 1);
}

TEST_F(EditTest, BackwardSearchCountAndTheReplaceForm) {
  std::string data(2000, '.');
  data.replace(100, 4, "FIND");
  data.replace(1234, 4, "FIND");
  open(data);
  settings.search_string = "FIND";
  press(scan::F5);
  press(scan::F5);
  press(scan::ShiftF5);
  edit();
  EXPECT_EQ(viewer.search.last_found, 100);
  EXPECT_EQ(file.page_offset() + viewer.cursor.index, 100);

  press(scan::F6);
  type(" ");
  edit();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), " String \"FIND\" occurs 2 times~");
  EXPECT_EQ(file.page_offset(), 0);  // the count starts the page at 0

  bool replace_form_inside = false;
  int16_t rows_inside = 0;
  at_wait = [&](int n) {
    if (n != 1) return;
    replace_form_inside = viewer.dialog.replace_form;
    rows_inside = viewer.dialog.desc.rows;
  };
  press(scan::F7);
  press(scan::F10);
  edit();
  EXPECT_TRUE(replace_form_inside);
  EXPECT_EQ(rows_inside, 4);
  EXPECT_FALSE(viewer.dialog.replace_form);
  EXPECT_EQ(contents(), data);
}

TEST_F(EditTest, MarkerAndModeStateAroundTheRun) {
  open(std::string(1000, 'x'));
  file.set_page_offset(960);
  settings.button_key_2 = 27;
  int16_t button_inside = 0;
  bool busy_inside = true;
  at_wait = [&](int) {
    button_inside = settings.button_key_2;
    busy_inside = ui.keys.busy_notice();
  };
  edit();
  EXPECT_EQ(wait(0).at(78, 23).ch, 0x04);
  EXPECT_EQ(wait(0).at(78, 5).ch, 0xB3);
  EXPECT_EQ(wait(0).cursor_shape, 2);
  EXPECT_EQ(button_inside, -scan::F10);
  EXPECT_FALSE(busy_inside);
  EXPECT_EQ(settings.button_key_2, 27);
  EXPECT_TRUE(ui.keys.busy_notice());
  EXPECT_EQ(ui.video.cursor_shape, 1);
  EXPECT_FALSE(window.desc.is_open());
  EXPECT_EQ(help.page, 14);
}

TEST_F(EditTest, ReadOnlyFileChangesNothing) {
  const std::string data = pattern(100);
  open(data);
  make_read_only();
  settings.hex_entry = 1;
  type("4");
  keys().push_char(' ');
  press(scan::Del);
  keys().push_char(' ');
  press(scan::Ins);
  keys().push_char(' ');
  press(scan::F7);
  keys().push_char(' ');
  edit();
  EXPECT_EQ(contents(), data);
  EXPECT_FALSE(file.page_modified());
  ASSERT_EQ(messages.size(), 4u);
  for (const std::string& m : messages) EXPECT_EQ(m, " File is read-only.~");
}

TEST(CursorAdjustment, StepsInOrder) {
  int64_t page = 0;
  int16_t cursor = -1;  // Left on the file's first byte
  CursorAdjustment a = adjust_cursor(page, cursor, 1000);
  EXPECT_TRUE(a.leave_key_loop);
  EXPECT_TRUE(a.search_restart);
  EXPECT_EQ(page, 0);
  EXPECT_EQ(cursor, 15);

  page = 0;
  cursor = 320;  // Right on the page's last byte
  a = adjust_cursor(page, cursor, 1000);
  EXPECT_TRUE(a.leave_key_loop);
  EXPECT_EQ(page, 16);
  EXPECT_EQ(cursor, 304);
}

// A byte written back before an Insert or Delete whose length field is left without a
// move: the byte typed afterwards is written too, whatever key leaves the page next.
TEST_F(EditTest, ABlockDialogThatMovesNothingLosesNoEditTypedAfterIt) {
  struct Length {
    const char* what;
    std::function<void()> keys;
  };
  const Length lengths[] = {
      {"Esc", [this] { type("\x1B"); }},
      {"0", [this] { press(scan::CtrlEnd); type("0\r"); }},
      {"abc", [this] { press(scan::CtrlEnd); type("abc\r\x1B"); }},  // refused, then cancelled
      {"-5", [this] { press(scan::CtrlEnd); type("-5\r"); }},
  };
  struct Next {
    const char* what;
    std::function<void()> keys;  // leaves the page and answers "Write it"
    const char* after_f10;
  };
  const Next nexts[] = {
      {"PgDn", [this] { press(scan::PgDn); type("W"); }, ""},
      {"Ctrl+Home", [this] { press(scan::CtrlHome); type("W"); }, ""},
      {"Ins", [this] { press(scan::Ins); type("W\x1B"); }, ""},
      {"F10", [] {}, "W"},  // edit() itself ends with F10
  };
  const std::string data = pattern(1000);
  std::string expected = data;
  expected[0] = 'Z';
  expected[1] = 'Y';
  for (const int16_t block : {scan::Ins, scan::Del})
    for (const Length& l : lengths)
      for (const Next& n : nexts) {
        const std::string what = std::string(block == scan::Ins ? "Ins" : "Del") + ", length " + l.what +
                                 ", then " + n.what;
        open(data);
        settings.hex_entry = 0;
        type("Z");
        press(block);
        type("W");  // the page with Z is written before the dialog
        l.keys();
        type("Y");
        n.keys();
        edit(n.after_f10);
        EXPECT_TRUE(contents() == expected) << what << ": " << contents().substr(0, 4);
        EXPECT_FALSE(file.page_modified()) << what;
        EXPECT_EQ(keys().pending(), 0u) << what;
      }
  EXPECT_TRUE(messages.empty()) << messages.front();
}

// "Ignore changes" before a dialog: the page shows the file's bytes again at once, and
// the next edit changes the file's bytes, not the ignored ones.
TEST_F(EditTest, IgnoredChangesLeaveThePageAtADialog) {
  const std::string data = pattern(1000);
  open(data);
  settings.hex_entry = 0;
  type("ZZ");
  press(scan::Left);
  press(scan::Ins);
  type("I\x1B");  // Ignore changes, then Esc in the length field
  type("Y");
  edit("W");
  // The wait for the key after the dialog (the 7th, "Y") shows the bytes of the file.
  ASSERT_GT(waits.size(), 6u);
  EXPECT_EQ(row_text(wait(6), 4, 61, 63), "ABC") << screen_dump(wait(6));
  std::string expected = data;
  expected[1] = 'Y';
  EXPECT_EQ(contents(), expected);
}

}  // namespace
}  // namespace bl::test
