/*
 * Runs view mode from its first key wait to its exit and checks where each key leaves the page,
 * what the screen shows and what the call returns. Keys are queued before the call, so a script
 * must end with one that leaves view mode. Most screen checks read last_wait, the copy taken at
 * the last key wait, because the window is closed again by the time the call returns. Tests that
 * install their own poll hook replace the one that fills that copy.
 */
#include <gtest/gtest.h>

#include "viewer/view_mode.h"
#include "viewer/viewer_fixture.h"

namespace bl::test {
namespace {

struct ViewModeTest : ViewerTest {
  // Keys queued before the call are taken ahead of the script, and the final Esc ends view mode.
  int16_t run(std::initializer_list<KeyEvent> script) {
    for (const KeyEvent& k : script) keys().push(k);
    keys().push_char(0x1B);
    return viewer.view_mode();
  }
  // The row of the position marker while view mode waits for its first key.
  int marker_on_entry() {
    // Polling repeats at each wait, so -1 means not seen yet and only the first row found is kept.
    int row = -1;
    tp->keyboard.on_poll = [&] {
      for (int y = 4; y <= 23; ++y)
        if (ui.video.at(78, y).ch == 0x04 && row < 0) row = y;
    };
    run({});
    return row;
  }
};

const KeyEvent kUp = extended_key(scan::Up), kDown = extended_key(scan::Down),
               kPgUp = extended_key(scan::PgUp), kPgDn = extended_key(scan::PgDn),
               kEnd = extended_key(scan::End), kHome = extended_key(scan::Home),
               kEnter = plain_key(0x0D);

// A go-to that leaves the page where it is must not leave the typed text on the screen.
TEST_F(ViewModeTest, GoToThatDoesNotMoveThePageShowsTheOffsetAgain) {
  // "abc" is refused and the field cancelled: the offset it covered is shown again too.
  for (const char* typed : {"-50\r", "abc\r\x1B", "0\r"}) {
    // Reopening puts the page back at 0, so each typed text ends at the offset it started from. In
    // the "abc" case its own Esc closes the field and the one from run leaves view mode.
    open(std::string(1000, 'x'));
    keys().push(extended_key(scan::F3));
    keys().push(extended_key(scan::CtrlEnd));
    type(typed);
    run({});
    EXPECT_EQ(file.page_offset(), 0) << typed;
    EXPECT_EQ(row_text(last_wait, 4, 3, 11), "      0 \xB3") << typed;
  }
}

TEST_F(ViewModeTest, OffsetRulesOfEveryMovingKey) {
  // Up and Down go to the neighbouring multiple of 16 (100 gives 96 or 112), PgUp and PgDn to one
  // of 320, while Enter adds a full 320 unaligned (100 gives 420). The limit for Enter and Down is
  // the size rounded down to 16: from 960 in 1000 bytes, 1280 becomes 992. End rounds the size
  // down to 320, giving 960.
  struct Case {
    int64_t size, start;
    KeyEvent key;
    int64_t expected;
    const char* name;
  } cases[] = {
      {1000, 0, kUp, 0, "Up"},          {1000, 0, kPgUp, 0, "PgUp"},
      {1000, 100, kUp, 96, "Up"},       {1000, 100, kDown, 112, "Down"},
      {1000, 100, kPgUp, 0, "PgUp"},    {1000, 640, kPgUp, 320, "PgUp"},
      {1000, 100, kPgDn, 320, "PgDn"},  {1000, 640, kPgDn, 960, "PgDn"},
      {1000, 960, kPgDn, 960, "PgDn"},  {1000, 0, kEnd, 960, "End"},
      {1000, 500, kEnd, 960, "End"},    {1000, 960, kEnter, 992, "Enter"},
      {1000, 992, kDown, 992, "Down"},  {1000, 500, kHome, 0, "Home"},
      {1000, 100, kEnter, 420, "Enter"},
      {640, 0, kEnd, 640, "End"},       {1024, 1008, kDown, 1024, "Down"},
      {640, 320, kPgDn, 320, "PgDn"},   {641, 320, kPgDn, 640, "PgDn"},  // the page ends at the end
      {100, 0, kEnd, 0, "End"},         {100, 0, kPgDn, 0, "PgDn"},
  };
  std::string data(1024, 'x');
  for (const Case& c : cases) {
    open(data.substr(0, static_cast<size_t>(c.size)));
    file.set_page_offset(c.start);
    // Cleared for each case, since only Home may set it; reaching offset 0 with Up or PgUp must
    // not.
    viewer.search.search_restart = false;
    run({c.key});
    EXPECT_EQ(file.page_offset(), c.expected) << c.size << "-byte file, " << c.start << " " << c.name;
    EXPECT_EQ(viewer.search.search_restart, c.key == kHome) << c.name;
  }
}

TEST_F(ViewModeTest, EmptyPageAtTheEndOfAnExactFile) {
  // 640 is exactly two pages of 320, so End lands on the file size itself, where no bytes are left
  // to show.
  open(std::string(640, 'x'));
  run({kEnd});
  EXPECT_EQ(file.page_length(), 0);
  for (int y = 4; y <= 23; ++y) EXPECT_EQ(row_text(last_wait, y, 3, 77), std::string(75, ' ')) << y;
}

TEST_F(ViewModeTest, MarkerRows) {
  // The rows fit the page's end scaled to 20 rows below row 4: for 1000 bytes at 0, 320 * 20 /
  // 1000 is 6, hence row 10. An end past the file stays on row 23, and an empty file gives row 4.
  struct Case {
    int64_t size, offset;
    int row;
  } cases[] = {{100, 0, 23}, {1000, 0, 10}, {1000, 960, 23}, {0, 0, 4}, {1000, 320, 16}};
  for (const Case& c : cases) {
    open(std::string(static_cast<size_t>(c.size), 'x'));
    file.set_page_offset(c.offset);
    EXPECT_EQ(marker_on_entry(), c.row) << c.size << " bytes at " << c.offset;
  }
  // The marker moves with the page; its old cell is frame again.
  open(std::string(1000, 'x'));
  // marker_on_entry put its own hook in place, so watch must return before last_wait is read.
  tp->keyboard.on_poll = [this] { watch(); };
  run({kPgDn});
  EXPECT_EQ(last_wait.at(78, 16).ch, 0x04);
  EXPECT_EQ(last_wait.at(78, 10).ch, 0xB3);
  EXPECT_EQ(marker_row(5368709120 - 320, 5368709120), 19);
  // Twice this size already exceeds int64_t, so a plain multiplication by the row count would not
  // fit.
  EXPECT_EQ(marker_row(int64_t{1} << 62, int64_t{1} << 62), 19);  // no overflow
  EXPECT_EQ(marker_row(0, int64_t{1} << 62), 0);
}

TEST_F(ViewModeTest, GoToIsClampedAfterTheKey) {
  open(std::string(1000, 'x'));
  keys().push_scan(scan::F3);
  keys().push_scan(scan::CtrlEnd);
  type("5000\r");
  run({});
  // 5000 lies past the end and becomes 992, the last multiple of 16 within 1000 bytes.
  EXPECT_EQ(file.page_offset(), 992);

  viewer.search.search_restart = false;
  keys().push_scan(scan::F3);
  keys().push_scan(scan::CtrlEnd);
  type("-50\r");
  run({});
  EXPECT_EQ(file.page_offset(), 0);
  EXPECT_TRUE(viewer.search.search_restart);
}

TEST_F(ViewModeTest, LeavingKeysAndTheirResults) {
  struct Case {
    KeyEvent key;
    int16_t result;
  } cases[] = {{extended_key(scan::F10), 0}, {plain_key(0x1B), 0},      {extended_key(scan::Left), 'U'},
               {extended_key(scan::Right), 'E'}, {plain_key('e'), 'E'}, {plain_key('E'), 'E'},
               {plain_key('p'), 'P'},          {plain_key('U'), 'U'},    {plain_key('x'), 'X'}};
  open(std::string(1000, 'x'));
  for (const Case& c : cases) {
    keys().push(c.key);
    ui.keys.set_busy_notice(true);
    // Starts as true so that the check fails if the hook never runs.
    bool busy_inside = true;
    tp->keyboard.on_poll = [&] { busy_inside = ui.keys.busy_notice(); };
    // Called directly because the key under test must end view mode by itself; an extra Esc would
    // stay queued for the next case.
    EXPECT_EQ(viewer.view_mode(), c.result) << c.key.char_code << "/" << c.key.scan_code;
    EXPECT_FALSE(busy_inside);
    EXPECT_TRUE(ui.keys.busy_notice());
    EXPECT_FALSE(window.desc.is_open());
  }
}

TEST_F(ViewModeTest, AKeyThatDoesNothingDrawsNothing) {
  open(std::string(1000, 'x'));
  std::vector<VideoMemory> waits;
  tp->keyboard.on_poll = [&] { waits.push_back(ui.video); };
  keys().push_char('\t');
  keys().push_char('q');
  keys().push_char(0x1B);
  const int presents_before = tp->console.present_count;
  viewer.view_mode();
  // One wait for each of the three keys; the first shows the screen before Tab, the last after
  // 'q'.
  ASSERT_GE(waits.size(), 3u);
  EXPECT_GT(tp->console.present_count, presents_before);
  EXPECT_EQ(changed_outside_clock(waits.front(), waits.back()), 0);
}

TEST_F(ViewModeTest, PageShownOnEntryAndAfterPgDn) {
  std::string data;
  for (int i = 0; i < 1000; ++i) data += static_cast<char>('A' + i % 26);
  open(data);
  run({kPgDn});
  EXPECT_EQ(file.page_offset(), 320);
  EXPECT_EQ(row_text(last_wait, 4, 3, 10), "    320 ");
  // The character column starts 58 into the line, at screen column 61; byte 320 is 'I', as 320 %
  // 26 is 8.
  EXPECT_EQ(row_text(last_wait, 4, 61, 64), data.substr(320, 4));
  EXPECT_EQ(row_text(last_wait, 25, 1, 7), cp437("F3\x10GoTo"));
}

TEST_F(ViewModeTest, StaleSizeAfterTheFileShrank) {
  open(std::string(5000, 'x'));
  std::filesystem::resize_file(host(), 10);
  ui.platform.dos.at_key_wait();
  run({kEnd, kPgUp, kUp});
  // The size is still 5000 here: End gives 4800, PgUp 4480 and Up 4464, all beyond the ten bytes
  // left, so the page is blank.
  EXPECT_EQ(file.page_offset(), 4480 - 16);
  EXPECT_EQ(row_text(last_wait, 4, 3, 77), std::string(75, ' '));
  settings.search_string = "x";
  // The blank answers the message box, leaving the Esc from run to end view mode.
  run({extended_key(scan::F5), extended_key(scan::F6), plain_key(' ')});
  EXPECT_EQ(viewer.search.last_found, 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], " String \"x\" occurs 10 times~");
  EXPECT_EQ(row_text(last_wait, 4, 3, 10), "      0 ");
}

}  // namespace
}  // namespace bl::test
