/*
 * Drives the selection side of menu_window with scripted keys and checks the chosen item, the
 * result code and the painted colours. A test opens a window from a '~'-terminated item text,
 * queues keys, then calls a choose operation, which reads keys until one ends the call or the
 * script runs dry and ScriptExhausted is thrown. The descriptor carries the state from one call to
 * the next: current is the item the bar starts on and, after a choice, the item chosen. The same
 * item text goes in with every call, so the fixture keeps it beside the descriptor.
 */
#include "screen/ui_fixture.h"
#include "screen/window_op.h"

namespace bl {
namespace {

using test::changed_cells;
using test::changed_outside_clock;

// Each item is 14 characters wide, and its first capital is its hot letter: U, V, E, P and X.
const std::string kMainItems =
    "    setUp     ~     View     ~     Edit     ~    Print     ~     eXit~";

struct ChooseTest : test::UiTest {
  WindowEngine& w = ui.windows;
  WindowDesc d;
  std::string items;

  // With rows left at 0 the window gets one row per '~', a plain vertical list. The ASSERT only
  // leaves this helper, so a failed open does not stop the calling test.
  void open(const std::string& item_text, int16_t style = 11, int16_t rows = 0) {
    items = item_text;
    d = WindowDesc{};
    d.style = style;
    d.x = 5;
    d.y = 3;
    d.rows = rows ? rows : static_cast<int16_t>(std::count(items.begin(), items.end(), '~'));
    d.fill_attr = slot_mark(1);
    ASSERT_EQ(w.menu_window(window_op::kOpen, d, "", items), 0);
  }
  // Five items on a single row, so Left and Right move along the bar while Up and Down have
  // nowhere to go inside it.
  void open_bar() { open(kMainItems, 20, 1); }
  int16_t choose(int16_t op) { return w.menu_window(op, d, "", items); }
  // Attribute of column i (1-based) of item n.
  uint8_t item_attr(int n, int i) const { return attr(w.item_col(d, n) + i - 1, w.item_row(d, n)); }
};

TEST_F(ChooseTest, HotLettersAreTheFirstCapitalOrDigit) {
  // An item can be chosen only if it has a capital or digit and does not start with FFh. The
  // literal is split after \xFF because the C of Capital would otherwise be read as another hex
  // digit.
  open(" setUp~ 2nd Go~ a only~\xFF" "Capital~ lower~ x9~");
  ASSERT_EQ(choose(window_op::kPaintBar), 0);
  // Positions are 1-based and count the leading blank: in " setUp" the U is character 5. In " 2nd
  // Go" the digit comes before the G and wins.
  const struct { int n, pos, hot; } expect[] = {{1, 5, 'U'}, {2, 2, '2'}, {3, 0, 0}, {4, 0, 0},
                                                {5, 0, 0},   {6, 3, '9'}};
  for (const auto& e : expect) {
    EXPECT_EQ(w.hot_pos[e.n], e.pos) << "item " << e.n;
    EXPECT_EQ(w.hot_char[e.n], e.hot) << "item " << e.n;
  }
  // Opening leaves current at 0; painting the bar moves it to the first item.
  EXPECT_EQ(d.current, 1);
  EXPECT_EQ(item_attr(1, 1), d.bar_attr) << "op 22 paints the bar";
  EXPECT_EQ(item_attr(2, 2), d.frame_attr) << "hot letter in the frame colour";
  EXPECT_EQ(item_attr(2, 3), d.text_attr);

  ASSERT_EQ(choose(window_op::kRemoveBar), 0);
  EXPECT_EQ(item_attr(1, 5), d.frame_attr) << "op 24 takes the bar off, hot letter stays";
  EXPECT_EQ(item_attr(1, 1), d.text_attr);
}

TEST_F(ChooseTest, MainBarHotLetterChoosesAtOnceInEitherCase) {
  open_bar();
  ASSERT_EQ(choose(window_op::kPaintBar), 0);
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(w.hot_char[n], "UVEPX"[n - 1]);
  for (const int key : {'v', 'V'}) {
    // Reset so that the second pass cannot succeed merely because item 2 was still current.
    d.current = 0;
    tp.keyboard.push_char(key);
    EXPECT_EQ(choose(window_op::kChoose), 0);
    EXPECT_EQ(d.current, 2);
    EXPECT_EQ(d.last, 2);
    // The chosen item is shown in the bar colour with bit 7 cleared, which tells it apart from a
    // bar that is still waiting.
    EXPECT_EQ(item_attr(2, 1), d.bar_attr & 0x7F) << "chosen paint";
  }
}

TEST_F(ChooseTest, UnselectableItemsAreSkippedBothWays) {
  open(" One~ a~\xFFZed~ Four~");
  // From item 1, Down passes item 2, which has no hot letter, and item 3, which starts with FFh.
  tp.keyboard.push_scan(scan::Down);
  tp.keyboard.push_char(0x0D);
  EXPECT_EQ(choose(window_op::kChoose), 0);
  EXPECT_EQ(d.current, 4);

  d.current = 4;
  tp.keyboard.push_scan(scan::Up);
  tp.keyboard.push_char(0x0D);
  EXPECT_EQ(choose(window_op::kChoose), 0);
  EXPECT_EQ(d.current, 1);

  tp.keyboard.push_char('z');  // the FFh item's capital is no hot letter
  tp.keyboard.push_scan(scan::End);
  tp.keyboard.push_char(0x0D);
  EXPECT_EQ(choose(window_op::kChoose), 0);
  EXPECT_EQ(d.current, 4);
}

TEST_F(ChooseTest, DuplicateHotLetterReachesTheFirst) {
  // Both Read and Run answer to 'r'. The search starts at the first item, not after the current
  // one, so Read is found even with the bar on item 3.
  open(" Read~ Run~ Quit~");
  d.current = 3;
  tp.keyboard.push_char('r');
  EXPECT_EQ(choose(window_op::kChoose), 0);
  EXPECT_EQ(d.current, 1);
}

TEST_F(ChooseTest, OpTwentyOneMovesOnAHotLetterAndChoosesOnEnter) {
  open(" Quit~ Read~ Run~");
  tp.keyboard.push_char('r');
  tp.keyboard.push_idle(100);  // still waiting: not chosen yet
  // The exception leaves the descriptor as the wait had it, so current can be checked here and the
  // next call goes on from item 2.
  EXPECT_THROW(choose(window_op::kChooseConfirmed), ScriptExhausted);
  EXPECT_EQ(d.current, 2);
  EXPECT_EQ(item_attr(2, 1), d.bar_attr);
  tp.keyboard.push_char(0x0D);
  EXPECT_EQ(choose(window_op::kChooseConfirmed), 0);
  EXPECT_EQ(d.current, 2);
}

// Item 2 has no capital, yet Down stops on it and Enter chooses it, unlike with the plain choose
// operation.
TEST_F(ChooseTest, OpTwentyOneDoesNotSkipUnselectableItems) {
  open(" One~ a~ Three~");
  tp.keyboard.push_scan(scan::Down);
  tp.keyboard.push_char(0x0D);
  EXPECT_EQ(choose(window_op::kChooseConfirmed), 0);
  EXPECT_EQ(d.current, 2);
}

TEST_F(ChooseTest, EndingKeysAndTheirResults) {
  // Esc and Enter both return 0; only current tells them apart, 0 for Esc and the item number for
  // Enter. Function keys return their own number, and PgUp, PgDn, Ins and Del follow as 13 to 16.
  const struct { KeyEvent key; int16_t result; int16_t current; } cases[] = {
      {plain_key(0x1B), 0, 0},           {extended_key(scan::PgUp), 13, 0},
      {extended_key(scan::PgDn), 14, 0}, {extended_key(scan::Ins), 15, 0},
      {extended_key(scan::Del), 16, 0},  {extended_key(scan::F5), 5, 0},
      {extended_key(scan::F10), 10, 0},  {extended_key(scan::F2), 2, 0},
      {plain_key(0x0D), 0, 2},
  };
  open(" One~ Two~ Three~");
  for (const auto& c : cases) {
    // Every ending key but Enter clears current, so each case has to set it again.
    d.current = 2;
    tp.keyboard.push(c.key);
    EXPECT_EQ(choose(window_op::kChoose), c.result) << "key " << c.key.char_code << "/" << c.key.scan_code;
    EXPECT_EQ(d.current, c.current) << "key " << c.key.char_code << "/" << c.key.scan_code;
  }
}

TEST_F(ChooseTest, OpTwentySixOnTheMenuBarReturnsUpAndDown) {
  open_bar();
  d.current = 3;
  tp.keyboard.push_scan(scan::Left);
  tp.keyboard.push_scan(scan::Down);
  // A returned extended key carries its scan code in the high byte: Down is 50h, so the result is
  // 0x5000.
  EXPECT_EQ(choose(window_op::kChooseReturningUpDown), 0x5000);
  EXPECT_EQ(d.current, 2) << "Left moved, Down was returned";
  EXPECT_EQ(item_attr(2, 1), d.text_attr) << "bar off after a returned extended key";
  tp.keyboard.push_scan(scan::Up);
  EXPECT_EQ(choose(window_op::kChooseReturningUpDown), 0x4800);
  tp.keyboard.push_scan(scan::Left);
  tp.keyboard.push_scan(scan::Left);
  tp.keyboard.push_char(0x0D);
  EXPECT_EQ(choose(window_op::kChooseReturningUpDown), 0);
  EXPECT_EQ(d.current, 5) << "Left wraps from the first item to the last";
}

TEST_F(ChooseTest, OpTwentyFiveReturnsLeftRightAndUnusedKeys) {
  open(" Alpha~ Beta~ Gamma~");
  tp.keyboard.push_scan(scan::Down);
  tp.keyboard.push_scan(scan::Right);
  EXPECT_EQ(choose(window_op::kChooseReturningLeftRight), 0x4D00);
  EXPECT_EQ(d.current, 2);
  tp.keyboard.push_char('q');
  // A plain character comes back as its own code with a zero high byte, so it cannot be confused
  // with an extended key. It is returned only because no item has Q as its hot letter.
  EXPECT_EQ(choose(window_op::kChooseReturningLeftRight), 'q');
  EXPECT_EQ(d.current, 2);
  EXPECT_EQ(item_attr(2, 1), d.bar_attr) << "bar painted after a returned character";
  tp.keyboard.push_scan(scan::ShiftF5);
  EXPECT_EQ(choose(window_op::kChooseReturningLeftRight), 0x5800);
  tp.keyboard.push_char('g');
  EXPECT_EQ(choose(window_op::kChooseReturningLeftRight), 0) << "a hot letter still chooses";
  EXPECT_EQ(d.current, 3);
}

TEST_F(ChooseTest, ColumnByColumnMovesOfSevenItemsInThreeRows) {
  // The item order belongs to the engine, not to the descriptor, so it is set before the window is
  // laid out and put back at the end.
  w.menu_window(window_op::kItemsColumnByColumn);
  open("a1~b2~c3~d4~e5~f6~g7~", 11, 3);
  // The grid reads 1 4 7 / 2 5 / 3 6. Right runs along a row and then on to the start of the next,
  // so 5 goes to 3 and 7 to 2; the last, 6, wraps to 1. Down runs through the columns, so 3 goes
  // to 4.
  const struct { int from; int16_t key; int to; } cases[] = {
      {2, scan::Right, 5}, {5, scan::Right, 3}, {7, scan::Right, 2}, {6, scan::Right, 1},
      {2, scan::Left, 7},  {1, scan::Left, 6},  {4, scan::Left, 1},  {3, scan::Down, 4},
      {1, scan::Up, 7},
  };
  for (const auto& c : cases) {
    d.current = static_cast<int16_t>(c.from);
    tp.keyboard.push_scan(c.key);
    tp.keyboard.push_char(0x0D);
    EXPECT_EQ(choose(window_op::kChoose), 0);
    EXPECT_EQ(d.current, c.to) << "from " << c.from << " key " << c.key;
  }
  w.menu_window(window_op::kItemsRowByRow);
}

TEST_F(ChooseTest, RowByRowUpAndDownMoveByAWholeRow) {
  open("a1~b2~c3~d4~e5~f6~g7~", 11, 3);  // three items per row
  ASSERT_EQ(w.item_row(d, 4), 5);
  // The grid reads 1 2 3 / 4 5 6 / 7. Down from 7, the foot of the first column, goes to the top
  // of the second, item 2; Up from 1 wraps to 6, the foot of the last column.
  const struct { int from; int16_t key; int to; } cases[] = {
      {1, scan::Down, 4}, {4, scan::Down, 7}, {7, scan::Down, 2}, {2, scan::Up, 7},
      {1, scan::Up, 6},   {3, scan::Right, 4}, {7, scan::Right, 1}, {1, scan::Left, 7},
      {5, scan::Home, 1}, {2, scan::End, 7},
  };
  for (const auto& c : cases) {
    d.current = static_cast<int16_t>(c.from);
    tp.keyboard.push_scan(c.key);
    tp.keyboard.push_char(0x0D);
    EXPECT_EQ(choose(window_op::kChoose), 0);
    EXPECT_EQ(d.current, c.to) << "from " << c.from << " key " << c.key;
  }
}

TEST_F(ChooseTest, WindowWithoutSelectableItemsReturnsAtOnce) {
  open(" a~ b~");
  EXPECT_EQ(choose(window_op::kChoose), 0);
  EXPECT_EQ(d.current, 0);
  // The call must return before it waits for a key, since there is nothing the bar could stand on.
  EXPECT_EQ(tp.keyboard.reads, 0);
}

TEST_F(ChooseTest, KeysAreReadInsideTheBusyBracket) {
  ui.keys.set_busy_notice(true);
  ui.messages.show_keyhelp("F1-Help ESC-Previous\xFFMenu");
  const std::string menu_line = row(25);
  open(" One~ Two~");
  tp.keyboard.push_scan(scan::Down);
  EXPECT_THROW(choose(window_op::kChoose), ScriptExhausted);
  EXPECT_EQ(row(25), menu_line) << "no busy line while the menu waits";

  // The first call ended in an exception; a second Ui runs one through to a normal return to see
  // what is left on row 25.
  test::TestPlatform tp2;
  Ui ui2{tp2.platform()};
  ui2.keys.set_busy_notice(true);
  WindowDesc d2;
  ASSERT_EQ(ui2.windows.menu_window(window_op::kOpen, d2, "", " One~"), 0);
  tp2.keyboard.push_char(0x0D);
  EXPECT_EQ(ui2.windows.menu_window(window_op::kChoose, d2, "", " One~"), 0);
  EXPECT_TRUE(ui2.keys.busy_notice()) << "restored on leaving";
  EXPECT_EQ(test::row_text(ui2.video, 25, 1, 15), "\x11!\x10Please\xFFWait\xB3");
}

// What reaches the terminal: a move repaints the two items involved, an ignored key
// nothing at all.
TEST_F(ChooseTest, AMoveRepaintsOnlyTheTwoItemsAndAnIgnoredKeyNothing) {
  open(" One     ~ Two     ~ Three   ~");
  ASSERT_EQ(choose(window_op::kPaintBar), 0);
  // Brings the clock up to date before the snapshot, because the exact comparison below also
  // covers its cells.
  ui.keys.redraw_clock();
  tp.keyboard.idle_limit_ms = 0;  // end each scenario at the first wait on an empty script
  const VideoMemory before = video;
  tp.keyboard.push_scan(scan::Down);
  EXPECT_THROW(choose(window_op::kChoose), ScriptExhausted);
  const VideoMemory& shown = tp.console.last_presented;
  // The old item loses the bar and the new one gains it, so every cell of both changes: 2 * 9 =
  // 18.
  EXPECT_EQ(changed_cells(before, shown), 2 * d.item_width);
  for (int x = 1; x <= 80; ++x)
    for (int y = 1; y <= 25; ++y) {
      const bool in_items = y >= 4 && y <= 5 && x >= 6 && x < 6 + d.item_width;
      if (!in_items) {
        EXPECT_EQ(before.at(x, y), shown.at(x, y)) << x << "," << y;
      }
    }

  // A copy is needed: shown refers to last_presented, which the next call overwrites.
  const VideoMemory moved = shown;
  tp.keyboard.push_char('q');
  EXPECT_THROW(choose(window_op::kChoose), ScriptExhausted);
  // The clock may have gone on meanwhile: the idle wait sleeps until its next second.
  EXPECT_EQ(changed_outside_clock(moved, tp.console.last_presented), 0);
}

}  // namespace
}  // namespace bl
