/*
 * Drives the field editor with queued keys and checks the result code, the edited text and the
 * video cells. Keys go into the test keyboard before the call, because the editor reads them
 * inside edit() and returns on an ending key. What the screen looks like in mid-edit is gone by
 * then, so a poll hook copies it at the key waits, and the copy left after the call is the one
 * from the last wait.
 */
#include "screen/ui_fixture.h"

namespace bl {
namespace {

constexpr int kEnter = 0x0D, kEsc = 0x1B, kBackspace = 0x08;

struct FieldTest : test::UiTest {
  FieldSpec field_spec;
  // Input and output of an edit: it holds the starting text before edit() and the result after it,
  // so a test that edits twice has to load it again.
  std::string text;
  // The field as the user saw it at the last key wait, and the cursor then.
  std::string seen;
  // Counted from the field's left edge, so 0 is the first cell whatever field_spec.x is.
  int seen_cursor = 0;
  int16_t seen_shape = -1;

  FieldTest() {
    field_spec.x = 10;
    field_spec.y = 7;
    field_spec.attr = 0x1E;
    // A test that assigns its own on_poll replaces this hook, and seen, seen_cursor and seen_shape
    // then stay as they were unless the new hook sets them.
    tp.keyboard.on_poll = [this] {
      // Ten cells are read, columns 10 to 19 here, so a field narrower than that also shows the
      // marker or the blanks behind it.
      seen = row(field_spec.y, field_spec.x, field_spec.x + 9);
      seen_cursor = video.cursor_x - field_spec.x;
      seen_shape = ui.screen.cursor_type;
    };
  }
  // Leaves position and attribute alone, which lets the table tests call it again for a fresh text
  // in each round.
  void field(int16_t width, int16_t max, const std::string& initial, int16_t restore_all = 0) {
    field_spec.width = width;
    field_spec.max_length = max;
    field_spec.restore_all = restore_all;
    text = initial;
  }
  void keys(std::initializer_list<KeyEvent> ks) {
    for (const KeyEvent& k : ks) tp.keyboard.push(k);
  }
  int16_t edit() { return ui.fields.edit_field(field_spec, text); }
};

KeyEvent key(int c) { return plain_key(c); }
KeyEvent ext(int s) { return extended_key(s); }

TEST_F(FieldTest, FullWidthFieldShowsDotsAndOvertypeAppends) {
  field(7, 7, "1234");
  // End moves the cursor behind the 4. Without it the 5 would overtype the 1, since an edit starts
  // at offset 0 in overtype mode.
  keys({ext(scan::End), key('5'), key(kEnter)});
  EXPECT_EQ(edit(), 0);
  EXPECT_EQ(text, "12345");
  EXPECT_EQ(seen.substr(0, 8), "12345\xFA\xFA ") << "no '+' when the text fits the field";
  EXPECT_EQ(seen_cursor, 5);
  EXPECT_EQ(row(7, 10, 16), "12345  ") << "the dots become blanks";
  EXPECT_EQ(attr(10, 7), 0x1E);
  EXPECT_EQ(attr(16, 7), 0x1E);
}

TEST_F(FieldTest, CursorAfterEndOfAFourDigitText) {
  field(7, 7, "1234");
  std::vector<int> cursors;
  // Records one offset per key wait: 0 before End is read, 4 before Enter is read.
  tp.keyboard.on_poll = [&] { cursors.push_back(video.cursor_x - field_spec.x); };
  keys({ext(scan::End), key(kEnter)});
  EXPECT_EQ(edit(), 0);
  EXPECT_EQ(cursors, (std::vector<int>{0, 4}));
  EXPECT_EQ(text, "1234");
}

TEST_F(FieldTest, LongTextScrollsWithThePlusMarker) {
  field(8, 20, "");
  for (const char c : std::string("ABCDEFGHIJKL")) tp.keyboard.push_char(c);
  std::string after_typing;
  int cursor_after_typing = -1;
  int polls = 0;
  tp.keyboard.on_poll = [&] {
    // The first poll comes before the A is read, so the 13th comes when all twelve letters are in
    // and Home is still to be read.
    if (++polls == 13) {
      after_typing = row(7, 10, 18);
      cursor_after_typing = video.cursor_x - field_spec.x;
    }
    seen = row(7, 10, 18);
  };
  keys({ext(scan::Home), key(kEnter)});
  EXPECT_EQ(edit(), 0);
  // The view starts at offset 5: F to L fill seven cells, the dot marks the free eighth cell under
  // the cursor, and the plus stands in column 18, just behind the field.
  EXPECT_EQ(after_typing, "FGHIJKL\xFA+");
  EXPECT_EQ(cursor_after_typing, 7) << "the cursor stays in the last visible cell";
  EXPECT_EQ(seen, "ABCDEFGH+") << "Home scrolls back";
  EXPECT_EQ(text, "ABCDEFGHIJKL");
  EXPECT_EQ(ch(18, 7), ' ') << "the cell after the field is restored";
}

TEST_F(FieldTest, ClearThenTypeInInsertModeGivesExactlyTheTwoLetters) {
  field(10, 10, "old value");
  // Had Ctrl-End left the old text in place, the insert would give "aold value" instead of
  // starting from an empty field.
  keys({ext(scan::CtrlEnd), ext(scan::Ins), key('a'), key('b'), key(kEnter)});
  EXPECT_EQ(edit(), 0);
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(seen_shape, 2) << "block cursor in insert mode";
  EXPECT_EQ(ui.screen.cursor_type, 1) << "the shape from before the edit";
}

TEST_F(FieldTest, EscRestoresTheTextAndShowsIt) {
  field(9, 9, "hello");
  keys({ext(scan::Del), ext(scan::Del), key('X'), key(kEsc)});
  EXPECT_EQ(edit(), 100);
  EXPECT_EQ(text, "hello");
  // Two deletes turn "hello" into "llo", then X overtypes the first l. Six dots fill up the width
  // of nine.
  EXPECT_EQ(seen.substr(0, 9), "Xlo\xFA\xFA\xFA\xFA\xFA\xFA") << "as edited, before Esc";
  EXPECT_EQ(row(7, 10, 18), "hello    ");
}

TEST_F(FieldTest, RestoreAllPutsTheScreenBack) {
  // The pattern makes a cell that is not put back stand out, and the copy must be taken after it
  // and before the edit.
  fill_pattern();
  const VideoMemory before = video;
  field(6, 12, "abc", 1);
  keys({key('z'), ext(scan::End), key(kEnter)});
  EXPECT_EQ(edit(), 0);
  EXPECT_EQ(text, "zbc");
  // The plus appears although three letters fit easily, because the maximum of 12 is larger than
  // the width of 6.
  EXPECT_EQ(seen.substr(0, 7), "zbc\xFA\xFA\xFA+");
  EXPECT_EQ(test::changed_outside_clock(video, before), 0);
}

TEST_F(FieldTest, RestoreAllKeepsDotsThatWereThereBefore) {
  // Dots already on the screen must not be taken for the field's own filler and blanked at the
  // end. Their attribute 0x07 differs from the field's 0x1E, so a wrong colour is noticed too.
  for (int x = 10; x <= 20; ++x) video.at(x, 7) = Cell{0xFA, 0x07};
  const VideoMemory before = video;
  field(5, 5, "ab", 1);
  keys({key(kEnter)});
  EXPECT_EQ(edit(), 0);
  EXPECT_EQ(test::changed_outside_clock(video, before), 0);
}

TEST_F(FieldTest, EndingKeys) {
  const struct { KeyEvent k; int16_t result; } cases[] = {
      {key(kEnter), 0}, {key(kEsc), 100}, {ext(scan::Up), 20}, {ext(scan::Down), 30},
      {ext(scan::F2), 2}, {ext(scan::F10), 10},
  };
  for (const auto& c : cases) {
    field(6, 6, "12");
    // The 9 overtypes the 1, so "12" becomes "92" for all ending keys but Esc, which gives back
    // "12".
    keys({key('9'), c.k});
    EXPECT_EQ(edit(), c.result) << "key " << c.k.char_code << "/" << c.k.scan_code;
    EXPECT_EQ(text, c.result == 100 ? "12" : "92") << "key " << c.k.char_code << "/" << c.k.scan_code;
  }
}

TEST_F(FieldTest, EditingKeys) {
  // Each row starts at offset 0 in overtype mode, even after a row that pressed Ins. In the second
  // row the text is full, so x and y both land on the third cell and "aby" remains.
  const struct {
    const char* initial;
    int16_t max;
    std::vector<KeyEvent> ks;
    const char* result;
  } cases[] = {
      {"abc", 3, {ext(scan::Ins), key('x')}, "abc"},                      // full: insert refused
      {"abc", 3, {ext(scan::End), key('x'), key('y')}, "aby"},            // overtype the last
      {"abc", 5, {key(kBackspace)}, "abc"},                               // Backspace at 0
      {"abc", 5, {ext(scan::End), key(kBackspace)}, "ab"},
      {"abc", 5, {ext(scan::Right), key(kBackspace)}, "bc"},
      {"abc", 5, {ext(scan::Right), ext(scan::Del)}, "ac"},
      {"abc", 5, {ext(scan::End), ext(scan::Del)}, "abc"},               // Del after the end
      {"abc", 5, {ext(scan::Left), key('x')}, "xbc"},                     // Left stops at 0
      {"abc", 5, {ext(scan::Right), ext(scan::Ins), key('x')}, "axbc"},
      {"abc", 5, {ext(scan::Ins), ext(scan::Ins), key('x')}, "xbc"},     // Ins toggles back
      {"abc", 5, {ext(scan::CtrlIns)}, "aabc"},
      {"abc", 5, {ext(scan::End), ext(scan::CtrlIns), key('d')}, "abcd"},  // nothing to copy
      {"abc", 5, {ext(scan::CtrlHome), key('q')}, "q"},
      {"abc", 5, {ext(scan::Right), ext(scan::Right), ext(scan::Right), ext(scan::Right),
                  key('d')}, "abcd"},                                     // Right stops at n
      {"abc", 5, {ext(scan::PgDn), key(0x01), key('z')}, "zbc"},          // ignored keys
      {"too long", 4, {}, "too "},                                        // cut to the field
  };
  for (const auto& c : cases) {
    // The width of 8 is above every maximum in the table, so no row depends on scrolling.
    field(8, c.max, c.initial);
    for (const KeyEvent& k : c.ks) tp.keyboard.push(k);
    tp.keyboard.push_char(kEnter);
    EXPECT_EQ(edit(), 0);
    EXPECT_EQ(text, c.result) << "from " << c.initial << " max " << c.max;
  }
}

TEST_F(FieldTest, CursorPositionAndShapeComeBack) {
  ui.screen.set_cursor_pos(3, 4);
  // Shape 0 differs from the shape 1 seen after the insert-mode test, so an editor that put back a
  // fixed shape would fail here.
  ui.screen.set_cursor_shape(0);
  field(5, 5, "");
  keys({ext(scan::Ins), key(kEnter)});
  EXPECT_EQ(edit(), 0);
  EXPECT_EQ(video.cursor_x, 3);
  EXPECT_EQ(video.cursor_y, 4);
  EXPECT_EQ(ui.screen.cursor_type, 0);
}

TEST_F(FieldTest, PositionsOffTheScreenAreClamped) {
  // Column 200 becomes 78 and row 40 becomes 25, while negative positions become 1. Zero, negative
  // and oversized widths must still give a field that Enter closes with 0.
  const struct { int16_t x, y, width, max; int want_x, want_y; } cases[] = {
      {200, 40, 4, 10, 78, 25}, {-5, -5, 0, 3, 1, 1}, {1, 1, -7, 0, 1, 1}, {78, 3, 500, 600, 78, 3},
  };
  for (const auto& c : cases) {
    field_spec = FieldSpec{c.x, c.y, c.width, c.max, 0x1E, 0};
    text = "ab";
    int cursor_x = 0, cursor_y = 0;
    // The hook refers to variables of this round, so it has to be installed anew before each edit.
    tp.keyboard.on_poll = [&] {
      cursor_x = video.cursor_x;
      cursor_y = video.cursor_y;
    };
    keys({key(kEnter)});
    EXPECT_EQ(edit(), 0);
    EXPECT_EQ(cursor_x, c.want_x) << "x " << c.x;
    EXPECT_EQ(cursor_y, c.want_y) << "y " << c.y;
  }
}

}  // namespace
}  // namespace bl

namespace bl {
namespace {

// Enter on a text that is no number beeps and leaves the field open with that text; the
// edit goes on from there, and Esc still gives back the text of the start.
struct NumberFieldTest : FieldTest {};

TEST_F(NumberFieldTest, GarbageIsRefusedAndTheFieldStaysOpen) {
  field(7, 7, "16");
  // The text goes from "16z", refused at the first Enter, through "16" to "16h", which is read as
  // hexadecimal: 1 * 16 + 6 = 22.
  keys({ext(scan::End), key('z'), key(kEnter), key(kBackspace), key('h'), key(kEnter)});
  int64_t value = -1;
  EXPECT_EQ(ui.fields.edit_number(field_spec, text, value), 0);
  EXPECT_EQ(tp.speaker.beeps, 1);
  EXPECT_EQ(text, "16h");
  EXPECT_EQ(value, 22);

  field(7, 7, "16");
  // The q overtypes the 1, Enter refuses "q6", and Esc leaves value at the -1 set before the call.
  keys({key('q'), key(kEnter), key(kEsc)});
  value = -1;
  EXPECT_EQ(ui.fields.edit_number(field_spec, text, value), 100);
  EXPECT_EQ(text, "16");
  EXPECT_EQ(value, -1);
  EXPECT_EQ(row(7, 10, 16), "16     ");  // the text of the start is shown again
}

}  // namespace
}  // namespace bl
