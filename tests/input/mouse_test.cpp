// The mouse as a second keyboard, fed from the reports a terminal sends.
#include <gtest/gtest.h>

#include <set>

#include "input/mouse.h"
#include "screen/ui.h"
#include "support/terminal_stream.h"
#include "support/test_platform.h"

namespace bl {
namespace {

using test::TerminalStream;

struct MouseTest : ::testing::Test {
  FakeClock clock;
  TerminalStream term{clock};
  int16_t mx = 0, my = 0, left = 0, key1 = 0, key2 = 0, key4 = 0;
  Mouse mouse{term, clock, MouseSettings{mx, my, left, key1, key2, key4}};

  // The real pointer starts at (41, 13): the first report only tells the driver where.
  MouseTest() {
    mouse.init_mouse();
    term.send(TerminalStream::motion(41, 13));
    KeyEvent none;
    EXPECT_FALSE(mouse.poll_mouse(true, none));
  }

  // One consuming poll: the event, or none.
  KeyEvent poll() {
    KeyEvent k{-1, -1};
    if (!mouse.poll_mouse(true, k)) {
      EXPECT_EQ(k, KeyEvent{}) << "no event leaves last_key cleared";
    }
    return k;
  }
  void click(int button, int x = 41, int y = 13) {
    term.send(TerminalStream::report(button, x, y, true) + TerminalStream::report(button, x, y, false));
  }
  // The events of polls until everything sent has been read and a few polls more found
  // nothing: a click is given at its release, some polls after its press.
  std::vector<KeyEvent> events() {
    std::vector<KeyEvent> got;
    for (int quiet = 0; quiet < 4;) {
      const KeyEvent k = poll();
      if (k != KeyEvent{}) got.push_back(k);
      quiet = term.chunks_left() == 0 && k == KeyEvent{} ? quiet + 1 : 0;
    }
    return got;
  }
  using Keys = std::vector<KeyEvent>;
};

TEST_F(MouseTest, StartsFromTheDefaultsAndTheDriversCentre) {
  EXPECT_TRUE(mouse.has_mouse());
  EXPECT_EQ((std::vector<int16_t>{mx, my, left, key1, key2, key4}),
            (std::vector<int16_t>{128, 64, 1, 13, 27, -59}));
  EXPECT_EQ(mouse.pointer_column(), 40);
  EXPECT_EQ(mouse.pointer_row(), 12);

  // Values given by options stay; the driver gets their ratio.
  mx = 256;
  key1 = 'x';
  mouse.init_mouse();
  EXPECT_EQ(key1, 'x');
  term.send(TerminalStream::motion(42, 13));
  EXPECT_EQ(poll(), KeyEvent{}) << "half speed: one cell of real movement is half a cell";
  term.send(TerminalStream::motion(43, 13));
  EXPECT_EQ(poll(), extended_key(scan::Right));
}

TEST_F(MouseTest, MovementGivesOneArrowPerPollAndVerticalWins) {
  struct Case {
    int x, y;
    KeyEvent key;
  };
  // Each movement from the pointer's last place, in real cells.
  const Case cases[] = {
      {40, 13, extended_key(scan::Left)},
      {33, 13, extended_key(scan::Left)},   // seven cells: still one key
      {34, 12, extended_key(scan::Up)},     // diagonal: the vertical arrow
      {30, 14, extended_key(scan::Down)},
      {35, 14, extended_key(scan::Right)},
      {35, 14, KeyEvent{}},                 // no movement, no key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    term.send(TerminalStream::motion(c.x, c.y));
    EXPECT_EQ(poll(), c.key);
  }
}

TEST_F(MouseTest, ALookTakesNothingAndReportsTheSameEventAgain) {
  term.send(TerminalStream::motion(41, 14));
  KeyEvent k;
  EXPECT_TRUE(mouse.poll_mouse(false, k));
  EXPECT_TRUE(mouse.poll_mouse(false, k));
  EXPECT_EQ(k, KeyEvent{}) << "a look leaves last_key alone";
  EXPECT_EQ(poll(), extended_key(scan::Down));
  EXPECT_FALSE(mouse.poll_mouse(false, k));
}

// The fake clock stands still here: every click below is shorter than the hold limit.
TEST_F(MouseTest, AClickIsGivenAtItsReleaseOnceHoweverLongTheDrag) {
  term.send(TerminalStream::report(0, 41, 13, true));
  for (int i = 0; i < 20; ++i) term.send(TerminalStream::report(32, 41, 13));  // held, dragged in place
  for (int i = 0; i < 21; ++i) EXPECT_EQ(poll(), KeyEvent{}) << "held: nothing yet, and no wait";
  term.send(TerminalStream::report(0, 41, 13, false));
  EXPECT_EQ(events(), Keys{plain_key(0x0D)});

  // Dragged away while held: no arrow before the click, the movement comes with it (the
  // character counts for callers, as when both happen in one poll), then nothing more.
  term.send(TerminalStream::report(0, 41, 13, true));
  for (int x = 42; x <= 45; ++x) term.send(TerminalStream::report(32, x, 13));
  term.send(TerminalStream::report(0, 45, 13, false));
  EXPECT_EQ(events(), Keys{(KeyEvent{0x0D, scan::Right})});
}

TEST_F(MouseTest, AButtonHeldPastTheLimitGivesItsKeyThenAndNothingAtTheRelease) {
  term.send(TerminalStream::report(0, 41, 13, true));
  EXPECT_EQ(poll(), KeyEvent{});
  clock.advance_ms(Mouse::kClickHoldMs - 1);
  EXPECT_EQ(poll(), KeyEvent{});
  clock.advance_ms(1);
  EXPECT_EQ(poll(), plain_key(0x0D)) << "no release came in time: the press counts";
  clock.advance_ms(10 * Mouse::kClickHoldMs);
  EXPECT_EQ(poll(), KeyEvent{}) << "still held: one key only";
  term.send(TerminalStream::report(0, 41, 13, false));
  EXPECT_EQ(events(), Keys{}) << "the release of a click already given";
  click(0);
  EXPECT_EQ(events(), Keys{plain_key(0x0D)}) << "the next click counts again";
}

TEST_F(MouseTest, ButtonsGiveTheirKeysAndTwoTogetherNothing) {
  click(2);
  EXPECT_EQ(events(), Keys{plain_key(0x1B)}) << "right";
  click(1);
  EXPECT_EQ(events(), Keys{extended_key(scan::F1)}) << "middle: help";

  term.send(TerminalStream::report(0, 41, 13, true) + TerminalStream::report(2, 41, 13, true));
  term.send(TerminalStream::report(0, 41, 13, false) + TerminalStream::report(2, 41, 13, false));
  EXPECT_EQ(events(), Keys{}) << "both buttons";
  // The second button pressed while the first is held, released first: still both.
  term.send(TerminalStream::report(0, 41, 13, true));
  term.send(TerminalStream::report(2, 41, 13, true));
  term.send(TerminalStream::report(2, 41, 13, false));
  term.send(TerminalStream::report(0, 41, 13, false));
  EXPECT_EQ(events(), Keys{}) << "both buttons, one after the other";

  // A button's extended key replaces the arrow of the same poll: released two rows down.
  key1 = -scan::F5;
  term.send(TerminalStream::report(0, 41, 13, true));
  EXPECT_EQ(events(), Keys{});
  term.send(TerminalStream::report(0, 41, 15, false));
  EXPECT_EQ(events(), Keys{extended_key(scan::F5)});
}

// Edit mode gives the right button F10 by changing its setting while it runs (the edit
// mode tests show that); the mouse reads the setting at every poll.
TEST_F(MouseTest, LeftHandedSwapAndTheSettingReadAtEveryPoll) {
  left = 2;  // read at every poll
  click(0);
  EXPECT_EQ(events(), Keys{plain_key(0x1B)}) << "left button with left_button 2";
  click(2);
  EXPECT_EQ(events(), Keys{plain_key(0x0D)}) << "right button with left_button 2";

  left = 1;
  key2 = -scan::F10;
  click(2);
  EXPECT_EQ(events(), Keys{extended_key(scan::F10)});
  key2 = 27;
  click(2);
  EXPECT_EQ(events(), Keys{plain_key(0x1B)});

  // A left button of neither 1 nor 2 (set behind the mouse's back) counts as 1, and no
  // button word gives a key without a press.
  left = 0;
  term.send(TerminalStream::motion(41, 13));
  EXPECT_EQ(events(), Keys{});
  click(0);
  EXPECT_EQ(events(), Keys{plain_key(0x0D)});
}

// Each setting stands on its own: whatever an option left at 0 gets its default, the
// others keep their values.
TEST(MouseDefaults, EachSettingLeftOutGetsItsDefault) {
  struct Case {
    std::vector<int16_t> given, expected;  // x, y, left, key 1, key 2, key 4
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0}, {128, 64, 1, 13, 27, -59}},
      {{300, 0, 0, 0, 0, 0}, {300, 64, 1, 13, 27, -59}},
      {{0, 0, 2, 0, 0, 0}, {128, 64, 2, 13, 27, -59}},
      {{0, 0, 0, 'x', 0, 0}, {128, 64, 1, 'x', 27, -59}},
      {{128, 0, 3, 0, -68, 0}, {128, 64, 1, 13, -68, -59}},
      {{0, 50, -1, 0, 0, 9}, {128, 50, 1, 13, 27, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.given));
    FakeClock clock;
    TerminalStream term{clock};
    std::vector<int16_t> v = c.given;
    Mouse mouse{term, clock, MouseSettings{v[0], v[1], v[2], v[3], v[4], v[5]}};
    mouse.init_mouse();
    EXPECT_EQ(v, c.expected);
  }
}

// From the centre (40) the pointer reaches column 79 after 39 cells of movement and row
// 24 after 12; there it is put back, so the movement goes on giving keys.
TEST_F(MouseTest, ThePointerIsRecentredAtColumn79AndRow24) {
  int x = 41;
  for (int i = 0; i < 38; ++i) {
    term.send(TerminalStream::motion(++x, 13));
    ASSERT_EQ(poll(), extended_key(scan::Right)) << i;
  }
  EXPECT_EQ(mouse.pointer_column(), 78);
  EXPECT_EQ(term.set_position_calls, 0);
  term.send(TerminalStream::motion(++x, 13));
  EXPECT_EQ(poll(), extended_key(scan::Right));
  EXPECT_EQ(term.set_position_calls, 1);
  EXPECT_EQ(mouse.pointer_column(), 40);
  EXPECT_EQ(term.position_and_buttons().x, 324) << "the middle of cell 40";
  term.send(TerminalStream::motion(++x, 13));
  EXPECT_EQ(poll(), extended_key(scan::Right)) << "further right after the re-centring";

  int y = 13;
  for (int i = 0; i < 12; ++i) {
    term.send(TerminalStream::motion(x, ++y));
    ASSERT_EQ(poll(), extended_key(scan::Down)) << i;
  }
  EXPECT_EQ(mouse.pointer_row(), 12) << "row 24 was put back";
  EXPECT_EQ(term.set_position_calls, 2);
  term.send(TerminalStream::motion(x, ++y));
  EXPECT_EQ(poll(), extended_key(scan::Down));
}

TEST_F(MouseTest, WithoutAMouseEveryPollIsFalseAndAsksNothing) {
  FakeClock c;
  TerminalStream absent{c, false};
  int16_t v[6] = {};
  Mouse m{absent, c, MouseSettings{v[0], v[1], v[2], v[3], v[4], v[5]}};
  m.init_mouse();
  EXPECT_FALSE(m.has_mouse());
  absent.send(TerminalStream::report(0, 10, 10));
  const int queries = absent.position_queries;
  KeyEvent k;
  EXPECT_FALSE(m.poll_mouse(true, k));
  EXPECT_EQ(absent.position_queries, queries);
}

// Bad input: positions beyond any screen, reports split at every byte, and a flood of
// motion: no crash, at most one arrow per poll.
TEST_F(MouseTest, AbsurdCoordinatesAreTheScreensEdge) {
  term.send(TerminalStream::motion(1000000, 1000000));
  EXPECT_EQ(poll(), extended_key(scan::Down));
  EXPECT_EQ(mouse.pointer_row(), 12) << "at the edge, so re-centred";
  term.send(TerminalStream::motion(1, 1));
  EXPECT_EQ(poll(), extended_key(scan::Up));
  term.send("\x1B[<35;99999999999999999999;-5M");
  EXPECT_NO_FATAL_FAILURE(poll());
}

TEST_F(MouseTest, AReleaseWithoutAPressAndAbsurdButtonCodesGiveNothing) {
  for (const std::string& r : {TerminalStream::report(0, 41, 13, false), TerminalStream::report(2, 41, 13, false),
                               TerminalStream::report(3, 41, 13, true), TerminalStream::report(99999, 41, 13, true),
                               TerminalStream::report(35 + 128, 41, 13, true), std::string("\x1B[<-1;41;13M"),
                               std::string("\x1B[<0;41M"), std::string("\x1B[<0;0;0M")})
    term.send(r);
  EXPECT_EQ(events(), Keys{});
}

// A flood of drag reports in place with the button held, read in terminal-sized pieces
// while time passes: the press gives its key once, when the hold limit is reached.
TEST_F(MouseTest, AFloodOfReportsWithAButtonHeldGivesOneKey) {
  term.send(TerminalStream::report(0, 41, 13, true));
  constexpr int kReports = 100000, kPerRead = 250;
  int64_t held_ms = 0, given_at = -1;
  std::vector<KeyEvent> got;
  for (int sent = 0; sent < kReports; sent += kPerRead) {
    std::string piece;
    for (int i = 0; i < kPerRead; ++i) piece += TerminalStream::report(32, 41, 13);
    term.send(piece);
    const KeyEvent k = poll();
    if (k != KeyEvent{}) {
      got.push_back(k);
      given_at = held_ms;
    }
    clock.advance_ms(5);
    held_ms += 5;
  }
  term.send(TerminalStream::report(0, 41, 13, false));
  for (const KeyEvent& k : events()) got.push_back(k);
  EXPECT_EQ(got, Keys{plain_key(0x0D)});
  EXPECT_EQ(given_at, Mouse::kClickHoldMs);
}

TEST_F(MouseTest, AReportSplitAcrossReadsCountsOnce) {
  const std::string r = TerminalStream::motion(41, 15);
  for (char c : r) term.send(std::string(1, c));
  KeyEvent k;
  int events = 0;
  for (size_t i = 0; i <= r.size(); ++i) events += mouse.poll_mouse(true, k) ? 1 : 0;
  EXPECT_EQ(events, 1);
  EXPECT_EQ(k, KeyEvent{}) << "the last poll found nothing new";
  EXPECT_EQ(mouse.pointer_row(), 14);
}

TEST_F(MouseTest, AFloodOfMotionIsOneArrowPerPoll) {
  std::string flood;
  for (int i = 0; i < 5000; ++i) flood += TerminalStream::motion(41 + i % 30, 13);
  flood += TerminalStream::motion(50, 13);
  term.send(flood);
  EXPECT_EQ(poll(), extended_key(scan::Right));
  EXPECT_EQ(poll(), KeyEvent{});
}

// Keys and reports in one stream, as the terminal sends them: every typed key comes
// through, and a read full of motion gives at most an arrow or two, not one per report.
TEST(MouseAndKeys, TypedKeysAmongAFloodAreNeverLost) {
  test::TestPlatform tp;
  TerminalStream term{tp.clock};
  Platform platform{tp.console, term, term, tp.dos(), tp.clock, tp.speaker};
  Ui ui{platform};
  int16_t v[6] = {};
  Mouse mouse{term, tp.clock, MouseSettings{v[0], v[1], v[2], v[3], v[4], v[5]}};
  mouse.init_mouse();
  ui.keys.set_mouse(&mouse);

  const std::string typed = "hello";
  for (char c : typed) {
    std::string chunk;
    for (int i = 0; i < 600; ++i) {
      chunk += TerminalStream::motion(30 + i % 7, 10 + i % 5);
      if (i == 300) chunk += c;
    }
    term.send(chunk);
  }
  std::string got;
  int arrows = 0;
  try {
    for (;;) {
      ui.keys.get_key();
      const KeyEvent k = ui.keys.last_key();
      if (k.char_code != 0) {
        got += static_cast<char>(k.char_code);
      } else {
        ++arrows;
      }
    }
  } catch (const ScriptExhausted&) {
  }
  EXPECT_EQ(got, typed);
  EXPECT_LE(arrows, 2 * static_cast<int>(typed.size()));
}

// A press whose release does not come: keys typed meanwhile come through at once, the
// press gives its key when the hold limit has passed, and a click is never written over
// by a key of the same read.
TEST(MouseAndKeys, AHeldButtonNeitherBlocksKeysNorLosesItsClick) {
  test::TestPlatform tp;
  TerminalStream term{tp.clock};
  Platform platform{tp.console, term, term, tp.dos(), tp.clock, tp.speaker};
  Ui ui{platform};
  int16_t v[6] = {};
  Mouse mouse{term, tp.clock, MouseSettings{v[0], v[1], v[2], v[3], v[4], v[5]}};
  mouse.init_mouse();
  ui.keys.set_mouse(&mouse);
  term.send(TerminalStream::motion(41, 13));
  term.send(TerminalStream::report(0, 41, 13, true));
  term.send("a");
  term.send("b");
  const int64_t pressed_at = tp.clock.milliseconds();
  EXPECT_EQ(ui.keys.get_key(), 'a');
  EXPECT_EQ(ui.keys.get_key(), 'b');
  EXPECT_LT(tp.clock.milliseconds() - pressed_at, Mouse::kClickHoldMs) << "the keys did not wait for the button";
  EXPECT_EQ(ui.keys.get_key(), 0x0D) << "the press, once no release came in time";
  EXPECT_GE(tp.clock.milliseconds() - pressed_at, Mouse::kClickHoldMs);

  term.send(TerminalStream::report(0, 41, 13, false) + "c");
  EXPECT_EQ(ui.keys.get_key(), 'c') << "the late release gives nothing";
  term.send(TerminalStream::report(2, 41, 13, true));
  term.send(TerminalStream::report(2, 41, 13, false) + "d");
  std::multiset<int16_t> got;
  got.insert(ui.keys.get_key());
  got.insert(ui.keys.get_key());
  EXPECT_EQ(got, (std::multiset<int16_t>{0x1B, 'd'})) << "the click and the key of the same read";
}

}  // namespace
}  // namespace bl
