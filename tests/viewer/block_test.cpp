#include <gtest/gtest.h>

#include <random>

#include "viewer/block_dialog.h"
#include "document/block_move.h"
#include "support/typed_number_cases.h"
#include "viewer/edit_fixture.h"

namespace bl::test {
namespace {

std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// The moves against a plain model of the file: seams of the pieces, pieces longer than
// the gap and gaps longer than a piece, the first and the last byte, a gap reaching past
// the old end.
TEST_F(ViewerTest, BlockMovesAgainstAModel) {
  struct Case {
    bool insert;
    size_t size, position, length;
  } cases[] = {
      {false, 3, 0, 1},           {false, 3, 2, 1},
      {false, 1000, 500, 500},    {false, 700001, 333333, 1000},
      {false, 700001, 1000, 400000}, {false, 700001, 0, 1},
      {false, 300, 0, 300},
      {true, 3, 1, 2},            {true, 3, 2, 3},
      {true, 700001, 12345, 100000}, {true, 700001, 0, 1},
      {true, 600000, 599999, 300000}, {true, 10, 5, 600000},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    std::string model = random_bytes(c.size, seed++);
    open(model);
    Dos& dos = ui.platform.dos;
    const auto p = static_cast<int64_t>(c.position), l = static_cast<int64_t>(c.length);
    const MoveResult r = (c.insert ? file.insert_zeros(p, l) : file.delete_bytes(p, l)).result;
    dos.at_key_wait();
    if (c.insert)
      model.insert(c.position, c.length, '\0');
    else
      model.erase(c.position, c.length);
    const std::string what = (c.insert ? "insert " : "delete ") + std::to_string(c.length) + " at " +
                             std::to_string(c.position) + " of " + std::to_string(c.size);
    EXPECT_EQ(r, MoveResult::done) << what;
    const std::string now = contents();
    EXPECT_EQ(now.size(), model.size()) << what;
    EXPECT_TRUE(now == model) << what;
  }
}

struct BlockTest : EditTest {
  // Edit mode on data: the cursor moved by the keys, then Del or Ins and the length typed
  // over the field ("" keeps the 1 it offers).
  void block(const std::string& data, std::vector<int16_t> moves, int16_t ins_or_del,
             const std::string& length) {
    open(data);
    for (int16_t k : moves) press(k);
    press(ins_or_del);
    if (!length.empty()) {
      press(scan::CtrlEnd);
      type(length);
    }
    type("\r");
    edit();
  }
};

TEST_F(BlockTest, DeleteAndInsertAtTheCursor) {
  struct Case {
    const char* name;
    std::string data;
    std::vector<int16_t> moves;
    int16_t key;
    std::string length, result;
  } cases[] = {
      {"delete 1 on A", "ABC", {}, scan::Del, "", "BC"},
      {"insert 2 on B", "ABC", {scan::Right}, scan::Ins, "2", std::string("A\0\0BC", 5)},
      {"delete the last byte", "ABC", {scan::End}, scan::Del, "1", "AB"},
      {"delete to the end", "ABCDEF", {scan::Right, scan::Right}, scan::Del, "4", "AB"},
      {"delete past the end is cut", "ABCDEF", {scan::Right, scan::Right}, scan::Del, "999", "AB"},
      {"insert on the last byte", "ABC", {scan::End}, scan::Ins, "2", std::string("AB\0\0C", 5)},
      {"negative length", "ABC", {}, scan::Del, "-2", "ABC"},
      {"length 0", "ABC", {}, scan::Ins, "0", "ABC"},
      {"hexadecimal length", "ABCDEF", {}, scan::Del, "0x2", "CDEF"},
  };
  for (const Case& c : cases) {
    block(c.data, c.moves, c.key, c.length);
    EXPECT_EQ(contents(), c.result) << c.name;
    EXPECT_EQ(file.file_size(), static_cast<int64_t>(c.result.size())) << c.name;
  }
}

TEST_F(BlockTest, LengthTakesHexadecimalAndRefusesWhatIsNoNumber) {
  int expected_beeps = 0;
  for (const TypedNumberCase& c : kTypedNumberCases) {
    open("ABC");
    press(scan::Ins);
    press(scan::CtrlEnd);
    type(std::string(c.text) + "\r");
    if (!c.value) {
      type("\x1B");  // only an open field takes this Esc
      ++expected_beeps;
    }
    edit();
    EXPECT_EQ(file.file_size(), 3 + c.value.value_or(0)) << c.text;
    EXPECT_EQ(static_cast<int64_t>(contents().size()), file.file_size()) << c.text;
    EXPECT_EQ(beeps(), expected_beeps) << c.text;
  }
}

TEST_F(BlockTest, BytesAnotherProgramAddedMeanwhileAreKept) {
  open("ABCDEF");
  at_wait = [this](int n) {
    if (n == 0) tp->dir->write("DATA.BIN", "ABCDEFGH");
  };
  press(scan::Right);
  press(scan::Del);
  type("\r");
  edit();
  EXPECT_EQ(contents(), "ACDEFGH");
  EXPECT_EQ(file.file_size(), 7);
}

TEST_F(BlockTest, NegativeLengthIsRefusedWithABeep) {
  block("ABC", {}, scan::Ins, "-5");
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(contents(), "ABC");
}

TEST_F(BlockTest, EscChangesNothingAndDrawsNothing) {
  open("ABCDEF");
  press(scan::Del);
  keys().push_char(0x1B);
  edit();
  EXPECT_EQ(contents(), "ABCDEF");
  // The page was not drawn again: the first wait and the last one show the same page.
  EXPECT_EQ(row_text(waits.front(), 4, 1, 80), row_text(waits.back(), 4, 1, 80));
  EXPECT_EQ(waits.back().at(12, 4).attr, cursor_attr());
  EXPECT_EQ(waits.back().at(14, 4).attr, page_attr());
}

TEST_F(BlockTest, TheChangedFileIsShownAtTheSamePage) {
  std::string data(1000, '.');
  data.replace(990, 10, "0123456789");
  open(data);
  file.set_page_offset(960);
  press(scan::CtrlEnd);  // the last byte, 999
  press(scan::Left);
  press(scan::Left);     // 997
  press(scan::Del);
  press(scan::CtrlEnd);
  type("3\r");
  edit();
  EXPECT_EQ(file.file_size(), 997);
  EXPECT_EQ(file.page_offset(), 960);
  // The file now ends before the cursor: it stands on the new last byte.
  EXPECT_EQ(viewer.cursor.index, 36);
  EXPECT_EQ(row_text(waits.back(), 6, 61, 70), "23456     ");  // 992-996
}

// The dialog's frame corner and where its Position value stands, while it waits.
struct DialogSeen {
  int x = 0, y = 0;
  std::string position;
};

struct BlockDialogTest : BlockTest {
  DialogSeen seen(int16_t key) {
    DialogSeen s;
    at_wait = [this, key, &s](int) {
      const WindowDesc& d = key == scan::Del ? viewer.blocks.delete_desc : viewer.blocks.insert_desc;
      if (!d.is_open() || s.x != 0) return;
      s.x = d.x;
      s.y = d.y;
      s.position = row_text(ui.video, d.y + 1, d.x + 11, d.x + 19);
      trim_right(s.position);
    };
    press(key);
    keys().push_char(0x1B);
    edit();
    at_wait = nullptr;
    return s;
  }
};

TEST_F(BlockDialogTest, PlacedBesideTheCursor) {
  open(std::string(1000, 'x'));
  settings.hex_entry = 1;
  DialogSeen s = seen(scan::Del);
  EXPECT_EQ(s.x, 12);  // on the cursor's first digit
  EXPECT_EQ(s.y, 5);   // below the first line
  EXPECT_EQ(s.position, "0");

  for (int i = 0; i < 10; ++i) press(scan::Down);
  press(scan::Right);
  s = seen(scan::Ins);
  EXPECT_EQ(s.x, 15);
  EXPECT_EQ(s.y, 10);  // its four rows end just above line 10 (row 14)
  EXPECT_EQ(s.position, "161");

  // Character entry near the right edge: the engine moves the dialog left to fit.
  settings.hex_entry = 0;
  press(scan::End);
  s = seen(scan::Del);
  EXPECT_LT(s.x, 61 + 15);
  EXPECT_LE(s.x + 19 + 1, 80);
  EXPECT_EQ(s.position, "319");
}

TEST_F(BlockDialogTest, ShowsTheCursorsFilePosition) {
  open(std::string(70100, 'x'));
  file.set_page_offset(70000);
  EXPECT_EQ(seen(scan::Ins).position, "70000");
  settings.hex_offsets = -1;  // /XY
  EXPECT_EQ(seen(scan::Ins).position, "0x11170");
  EXPECT_EQ(block_dialog_items(5), " Position          ~ Length~");
  EXPECT_EQ(block_dialog_items(11).find('~'), 21u);  // room for eleven digits
}

}  // namespace
}  // namespace bl::test
