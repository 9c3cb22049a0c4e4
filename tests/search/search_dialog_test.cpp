#include <gtest/gtest.h>

#include "viewer/viewer_fixture.h"

namespace bl::test {
namespace {

struct DialogTest : ViewerTest {
  SearchDialog& dialog = viewer.dialog;
  DialogTest() {
    open(std::string(1000, '.'));
    open_page_window();
    viewer.dialog.cursor_row = 10;
  }
  void run(bool replace_form = false) {
    dialog.replace_form = replace_form;
    dialog.search_dialog(2);
    dialog.replace_form = false;
  }
  // The entry and hex lines as the last key wait showed them (window top on row 10).
  std::string entry(int row = 11) const { return row_text(last_wait, row, 27, 46); }
  std::string hex(int row = 12) const { return row_text(last_wait, row, 12, 70); }
};

TEST_F(DialogTest, EnterIsADataByte) {
  type("ab\r");
  press(scan::F10);
  run();
  EXPECT_EQ(settings.search_string, "ab\r");
  EXPECT_EQ(entry(), "ab" + std::string(18, ' '));
  EXPECT_EQ(hex().substr(0, 9), "61 62 0D ");
  EXPECT_EQ(viewer.search.last_found, -1);
  EXPECT_FALSE(dialog.desc.is_open());
}

TEST_F(DialogTest, HexEntry) {
  settings.hex_entry = 1;
  settings.search_string = "xy";
  // "00" is the byte 00h; a cursor key after one digit drops it and moves the cursor.
  type("41006");
  press(scan::Left);
  type("42");
  press(scan::F10);
  run();
  // 41 and 00 append A and 00h (the cursor behind them), Left drops the 6 and steps onto
  // the 00h, 42 overtypes it.
  EXPECT_EQ(settings.search_string, "xyAB");
  settings.search_string = "";
  type("4g1");
  press(scan::F2);  // back to characters
  type("z");
  press(scan::F10);
  const int before = beeps();
  run();
  EXPECT_EQ(settings.search_string, "Az");
  EXPECT_EQ(beeps(), before + 1);  // the g
  EXPECT_EQ(settings.hex_entry, 0);
}

TEST_F(DialogTest, TwentyByteLimit) {
  type("abcdefghijklmnopqrstuvwxy");
  press(scan::F10);
  run();
  EXPECT_EQ(settings.search_string, "abcdefghijklmnopqrsy");  // the cursor stays on the 20th
  press(scan::End);
  type("Z");
  press(scan::Home);
  press(scan::Del);
  press(scan::Ins);
  press(scan::F10);
  run();
  EXPECT_EQ(settings.search_string, " bcdefghijklmnopqrsy");
}

TEST_F(DialogTest, EmptyStringCannotBeSearched) {
  settings.search_string = "abc";
  press(scan::CtrlEnd);
  press(scan::F5);
  keys().push_char(' ');
  press(scan::F6);
  keys().push_char(' ');
  press(scan::F10);
  run();
  EXPECT_EQ(messages, (std::vector<std::string>{" Search String Undefined.~", " Search String Undefined.~"}));
  EXPECT_EQ(beeps(), 4);  // each: the dialog's beep and the message box's
  EXPECT_EQ(settings.search_string, "");
}

TEST_F(DialogTest, CaseSwitchAndSearchFromTheDialog) {
  open("...Abc...");
  settings.search_string = "abc";
  press(scan::F3);
  press(scan::F3);
  press(scan::F5);
  run();
  EXPECT_EQ(settings.case_sensitive, 0);
  EXPECT_EQ(viewer.search.last_found, 3);
  EXPECT_EQ(row_text(ui.video, 24, 18, 20), "abc");
  EXPECT_EQ(row_text(ui.video, 24, 55, 56), "3 ");
}

TEST_F(DialogTest, ReplacementLine) {
  settings.search_string = "abc";
  settings.replace_string = "toolong";
  press(scan::F7);
  type("X");
  press(scan::Ins);
  press(scan::Del);
  press(scan::End);
  type("YZ");
  press(scan::F10);
  run(true);
  EXPECT_EQ(entry(13).substr(0, 3), "XbZ");  // a copy of the search string, overtyped
  EXPECT_EQ(beeps(), 2);
  EXPECT_EQ(settings.search_string, "abc");  // F10 on the replacement line
  EXPECT_EQ(settings.replace_string, "toolong");

  // A replacement of the same length is offered for editing; F7 runs it.
  open("abc..abc");
  settings.replace_string = "xyz";
  press(scan::F7);
  type("Q");
  press(scan::F7);
  keys().push_char(' ');
  run(true);
  EXPECT_EQ(settings.replace_string, "Qyz");
  EXPECT_EQ(settings.search_string, "abc");
  ui.platform.dos.at_key_wait();
  EXPECT_EQ(contents(), "Qyz..Qyz");
  EXPECT_EQ(messages.back(), " Search and Replace Done - 2 changes~");
}

TEST_F(DialogTest, SearchFormShowsTwoItems) {
  press(scan::F10);
  run();
  EXPECT_EQ(row_text(last_wait, 11, 6, 26), cp437(" SEARCH FOR ASCII═══\x10"));
  EXPECT_EQ(row_text(last_wait, 12, 6, 11), cp437(" HEX═\x10"));
  EXPECT_EQ(row_text(last_wait, 11, 68, 70), "No ");
  EXPECT_EQ(last_wait.at(5, 13).ch, 0xD4);  // the bottom frame right under the hex line
  press(scan::F10);
  run(true);
  EXPECT_EQ(row_text(last_wait, 13, 6, 26), cp437(" REPLACE WITH ASCII═\x10"));
}

}  // namespace
}  // namespace bl::test
