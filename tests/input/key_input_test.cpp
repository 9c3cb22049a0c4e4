/*
 * Runs the key wait against a scripted keyboard, a fake clock and video memory, and checks which
 * keys reach the caller and what is drawn meanwhile. Events come from the keyboard, a mouse poller
 * or a replaying hot-key handler. Hot keys go to the handler and the wait continues; another key
 * ends get_key(), which returns its character, or 0 for an extended key whose scan code is then in
 * last_key(). Scripts are queued before the call, because the waiting happens inside it, and the
 * on_poll hooks look at the screen during the wait. The animation tests add a delay value and a
 * logo drawn in video memory.
 */
#include "screen/ui_fixture.h"

namespace bl {
namespace {

// Records what the key wait hands upwards; can play back a short macro.
struct SpyHotKeys : HotKeyHandler {
  int help = 0, define = 0, replay = 0;
  // A replay lasts as long as this holds events: macro_playing() tests for emptiness, so taking
  // the last event ends it. replay_macro_key() needs at least one event here.
  std::vector<KeyEvent> to_play;
  bool defining = false;
  std::vector<KeyEvent> recorded;
  void show_help() override { ++help; }
  void toggle_macro_definition() override { ++define; }
  void start_macro_replay() override { ++replay; }
  bool macro_playing() override { return !to_play.empty(); }
  KeyEvent replay_macro_key() override {
    const KeyEvent k = to_play.front();
    to_play.erase(to_play.begin());
    return k;
  }
  bool macro_defining() override { return defining; }
  void record_macro_key(const KeyEvent& k) override { recorded.push_back(k); }
};

struct KeyInputTest : test::UiTest {
  KeyInput& k = ui.keys;
  SpyHotKeys hot;
  KeyInputTest() {
    k.set_hot_keys(&hot);
  }
};

TEST_F(KeyInputTest, HotKeysNeverReachTheCaller) {
  tp.keyboard.push_scan(scan::F1);
  tp.keyboard.push_scan(scan::AltD);
  tp.keyboard.push_scan(scan::AltR);
  // F2 is the first event that is no hot key, so a single get_key() works through all four.
  tp.keyboard.push_scan(scan::F2);
  EXPECT_EQ(k.get_key(), 0);
  EXPECT_EQ(k.last_key(), extended_key(scan::F2));
  EXPECT_EQ(hot.help, 1);
  EXPECT_EQ(hot.define, 1);
  EXPECT_EQ(hot.replay, 1);
}

TEST_F(KeyInputTest, DefaultHandlerConsumesTheHotKeysToo) {
  k.set_hot_keys(nullptr);
  tp.keyboard.push_scan(scan::F1);
  tp.keyboard.push_scan(scan::AltR);
  tp.keyboard.push_char('a');
  EXPECT_EQ(k.get_key(), 'a');
  EXPECT_EQ(hot.help, 0);
}

TEST_F(KeyInputTest, ReplayFeedsTheHotKeyTestsAndLeavesTheKeyboardAlone) {
  hot.to_play = {extended_key(scan::F1), plain_key('m')};
  tp.keyboard.push_char('k');
  EXPECT_EQ(k.get_key(), 'm');
  EXPECT_EQ(hot.help, 1) << "a replayed F1 opens help";
  EXPECT_EQ(tp.keyboard.reads, 0);
  EXPECT_EQ(k.get_key(), 'k') << "the keyboard after the replay";
}

TEST_F(KeyInputTest, EveryEventReadWhileDefiningIsRecorded) {
  hot.defining = true;
  tp.keyboard.push_char('x');
  tp.keyboard.push_scan(scan::F1);
  tp.keyboard.push_scan(scan::Down);
  EXPECT_EQ(k.get_key(), 'x');
  EXPECT_EQ(k.get_key(), 0);
  // F1 is recorded although it goes to the help call and is not returned to the caller.
  EXPECT_EQ(hot.recorded, (std::vector<KeyEvent>{plain_key('x'), extended_key(scan::F1),
                                                 extended_key(scan::Down)}));
}

TEST_F(KeyInputTest, TimedWaitCountsDownInTheCornerAndRestoresIt) {
  video.at(80, 25) = Cell{'Q', 0x1E};
  std::string shown;
  tp.keyboard.on_poll = [&] {
    const Cell c = video.at(80, 25);
    // Several polls can see the same digit; it is appended when it differs from the last one, so
    // each value counts once.
    if (c.ch != 'Q' && (shown.empty() || shown.back() != static_cast<char>(c.ch))) {
      shown += static_cast<char>(c.ch);
      EXPECT_EQ(c.attr, 0x0F);
    }
  };
  k.set_key_timeout(5, false);
  const int64_t start = tp.clock.seconds();
  EXPECT_EQ(k.get_key(), 0);
  // A cleared last_key() tells a timeout from an extended key, for which get_key() returns 0 as
  // well.
  EXPECT_EQ(k.last_key(), KeyEvent{});
  EXPECT_EQ(shown, "54321");
  EXPECT_EQ(tp.clock.seconds() - start, 5);
  EXPECT_EQ(video.at(80, 25), (Cell{'Q', 0x1E}));
}

TEST_F(KeyInputTest, LongTimedWaitAlternatesHalfBlocksBeforeTheDigits) {
  std::string shown;
  tp.keyboard.on_poll = [&] {
    const char c = static_cast<char>(video.at(80, 25).ch);
    if (c != ' ' && (shown.empty() || shown.back() != c)) shown += c;
  };
  // Seconds 12, 11 and 10 show as half blocks, then 9 to 1 follow: 3 + 9 = 12 changes. The hook
  // merges equal neighbours, so the size comes out right only if the blocks alternate.
  k.set_key_timeout(12, false);
  EXPECT_EQ(k.get_key(), 0);
  ASSERT_EQ(shown.size(), 12u);
  EXPECT_EQ(shown.substr(3), "987654321");
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(shown[i] == '\xDC' || shown[i] == '\xDF') << i;
    if (i > 0) {
      EXPECT_NE(shown[i], shown[i - 1]);
    }
  }
}

TEST_F(KeyInputTest, KeyWithinTheLimitEndsTheWaitNormally) {
  k.set_key_timeout(5, false);
  tp.keyboard.push_idle(2500);
  tp.keyboard.push_char('k');
  EXPECT_EQ(k.get_key(), 'k');
  EXPECT_EQ(ch(80, 25), ' ');
  k.clear_key_timeout();
  EXPECT_EQ(k.key_timeout(), 0);
  EXPECT_TRUE(k.countdown_hidden());
}

TEST_F(KeyInputTest, HiddenCountdownLeavesTheCornerAlone) {
  video.at(80, 25) = Cell{'Q', 0x1E};
  bool touched = false;
  tp.keyboard.on_poll = [&] { touched |= video.at(80, 25).ch != 'Q'; };
  k.set_key_timeout(2, true);
  EXPECT_EQ(k.get_key(), 0);
  EXPECT_FALSE(touched);
}

TEST_F(KeyInputTest, ClockWritesOnlyItsCharacters) {
  fill_pattern();
  const VideoMemory before = video;
  // 61 seconds are sure to cross a minute, so the wait has to rewrite the time as well as the
  // seconds.
  tp.keyboard.push_idle(61000);
  tp.keyboard.push_char('k');
  EXPECT_EQ(k.get_key(), 'k');
  EXPECT_EQ(row(1, 59, 66), "12-20-26");
  EXPECT_EQ(row(1, 68, 72), "09:06");
  EXPECT_EQ(row(1, 74, 75), "08");
  for (int x = 1; x <= 80; ++x) {
    EXPECT_EQ(attr(x, 1), before.at(x, 1).attr) << "column " << x;
    const bool clock = (x >= 59 && x <= 66) || (x >= 68 && x <= 72) || x == 74 || x == 75;
    if (!clock) {
      EXPECT_EQ(ch(x, 1), before.at(x, 1).ch) << "column " << x;
    }
  }
  // 8 characters of date, 5 of time and 2 of seconds; columns 67 and 73 between them keep the
  // pattern.
  EXPECT_EQ(test::changed_cells(video, before), 15);
}

TEST_F(KeyInputTest, YearTwoThousandShowsAsZeroZero) {
  tp.clock.set({2000, 1, 2, 3, 4, 5});
  k.redraw_clock();
  EXPECT_EQ(row(1, 59, 75), "01-02-00 03:04 05");
  // Date and hour change here, but the minute is 4 as before, and a full rewrite waits for a
  // different minute: 03:04 stays on screen until 23:59 comes.
  tp.clock.set({2031, 11, 30, 23, 4, 6});
  k.update_clock();
  EXPECT_EQ(row(1, 59, 75), "01-02-00 03:04 06") << "same minute: only the seconds";
  tp.clock.set({2031, 11, 30, 23, 59, 7});
  k.update_clock();
  EXPECT_EQ(row(1, 59, 75), "11-30-31 23:59 07");
}

TEST(KeyInputText, FormatDigits) {
  // The lowest digits that fit the width are kept: 12345 in 4 gives 2345. With blank set, leading
  // zeros become spaces and a value of 0 is all spaces, while inner zeros as in 1005 stay.
  const struct { int width; bool blank; int value; const char* want; } cases[] = {
      {2, false, 5, "05"},   {2, false, 100, "00"}, {2, false, 126, "26"}, {4, true, 7, "   7"},
      {4, true, 0, "    "}, {3, true, 120, "120"}, {4, true, 1005, "1005"}, {1, false, 123456, "6"},
      {4, false, 12345, "2345"},
  };
  for (const auto& c : cases) {
    char dest[] = "abcdef";
    ClockLine::format_digits(c.width, c.blank, dest, c.value);
    // No terminator is written after the digits: for width 2 and value 5 the buffer must read
    // "05cdef".
    const std::string want = std::string(c.want) + std::string("abcdef").substr(c.width);
    EXPECT_EQ(std::string(dest), want) << c.width << " " << c.blank << " " << c.value;
  }
}

TEST_F(KeyInputTest, ArrangeDateInEachOrder) {
  // The input is year, month, day. The default puts the month first, format 2 the day, format 3
  // the year, joined by the chosen separator.
  ClockLine& c = k.clock_line();
  EXPECT_EQ(c.arrange_date("261220"), "12-20-26");
  c.set_date_format(2, '-');
  EXPECT_EQ(c.arrange_date("261220"), "20-12-26");
  c.set_date_format(3, '/');
  EXPECT_EQ(c.arrange_date("261220"), "26/12/20");
}

TEST_F(KeyInputTest, BusyLineAfterEachKeyButNotInsideAKeyWait) {
  k.set_busy_notice(true);
  tp.keyboard.push_char('a');
  EXPECT_EQ(k.get_key(), 'a');
  EXPECT_EQ(row(25, 1, 15), "\x11!\x10Please\xFFWait\xB3");

  ui.messages.show_keyhelp("ESC-Cancel");
  // Entering saves the busy flag and turns it off, so reading 'b' leaves the key help on row 25;
  // leaving brings back the flag and the busy line.
  k.enter_key_wait();
  EXPECT_FALSE(k.busy_notice());
  tp.keyboard.push_char('b');
  EXPECT_EQ(k.get_key(), 'b');
  // The literal is split because the C of Cancel would be read as another hex digit of \x10.
  EXPECT_EQ(row(25, 1, 10), "ESC\x10" "Cancel");
  k.leave_key_wait();
  EXPECT_TRUE(k.busy_notice());
  EXPECT_EQ(row(25, 1, 15), "\x11!\x10Please\xFFWait\xB3");
}

TEST_F(KeyInputTest, BusyStackOverflowAndUnderflowAreHarmless) {
  k.set_busy_notice(true);
  // More nested waits than the stack of saved flags holds. The surplus must not push out the first
  // value, which the 14 exits have to bring back.
  for (int i = 0; i < 14; ++i) k.enter_key_wait();
  for (int i = 0; i < 14; ++i) k.leave_key_wait();
  EXPECT_TRUE(k.busy_notice()) << "the outermost value comes back";
  k.set_busy_notice(false);
  k.leave_key_wait();  // nothing pushed
  EXPECT_FALSE(k.busy_notice());
}

TEST_F(KeyInputTest, PollWithoutConsumeOnlyLooks) {
  EXPECT_FALSE(k.poll_input(false));
  tp.keyboard.push_char('a');
  EXPECT_TRUE(k.poll_input(false));
  EXPECT_EQ(tp.keyboard.pending(), 1u);
  EXPECT_TRUE(k.poll_input(true));
  EXPECT_EQ(k.last_key(), plain_key('a'));
}

// A mouse event and a plain key in the same pass: the key's character, the mouse's scan.
TEST_F(KeyInputTest, KeyOverwritesAMouseEventOfTheSamePass) {
  struct ClickMouse : MousePoller {
    bool poll_mouse(bool consume, KeyEvent& last) override {
      // Sets the whole event. The key read after it replaces just the character, which leaves 'z'
      // with the scan code of Left.
      if (consume) last = extended_key(scan::Left);
      return true;
    }
  } mouse;
  k.set_mouse(&mouse);
  tp.keyboard.push_char('z');
  EXPECT_TRUE(k.poll_input(true));
  EXPECT_EQ(k.last_key(), (KeyEvent{'z', scan::Left}));
  EXPECT_TRUE(k.poll_input(true));
  EXPECT_EQ(k.last_key(), extended_key(scan::Left)) << "the mouse alone";
}

// A click is never written over: the key of the same pass comes with the next one.
TEST_F(KeyInputTest, AClickOfTheSamePassIsNotWrittenOverByAKey) {
  struct ClickMouse : MousePoller {
    int clicks = 1;
    // Stays true once the click is taken. The second get_key() still returns 'z', so took_click()
    // does not hold a key back when poll_mouse() reports nothing.
    bool took = false;
    bool poll_mouse(bool consume, KeyEvent& last) override {
      if (clicks == 0) return false;
      if (consume) {
        last = plain_key(0x0D);
        took = true;
        --clicks;
      }
      return true;
    }
    bool took_click() const override { return took; }
  } mouse;
  k.set_mouse(&mouse);
  tp.keyboard.push_char('z');
  EXPECT_EQ(k.get_key(), 0x0D);
  EXPECT_EQ(k.get_key(), 'z');
}

TEST_F(KeyInputTest, TerminalAndFilesAreUpdatedOnlyWhenTheWaitBlocks) {
  tp.keyboard.push_char('a');
  tp.keyboard.push_char('b');
  k.get_key();
  k.get_key();
  EXPECT_EQ(tp.no_files.key_waits, 0) << "typed-ahead keys do not wait";
  // A cell changed in video memory reaches the terminal when the wait blocks; the idle second
  // below makes it block.
  video.at(40, 12) = Cell{'W', 0x4F};
  tp.keyboard.push_idle(1000);
  tp.keyboard.push_char('c');
  const int64_t start = tp.clock.milliseconds();
  EXPECT_EQ(k.get_key(), 'c');
  EXPECT_EQ(tp.no_files.key_waits, 1);
  EXPECT_EQ(tp.console.last_presented.at(40, 12), (Cell{'W', 0x4F}));
  EXPECT_EQ(tp.clock.milliseconds() - start, 1000) << "the wait slept on the keyboard";
}

struct AnimationTest : KeyInputTest {
  // Handed over by address, so a test changes the delay by assigning to it, as with the 0 and -5
  // below.
  int16_t delay = 1;
  AnimationTest() { k.set_animation_delay_source(&delay); }
  // A small logo panel: each row ends with FFh at column 77, as the real one does.
  void draw_logo() {
    const char* rows[] = {"\xDB\xDB\xB0\xB1 *\x0F\xDC", "\xDF\xDE\xDD \xB2\xB2", "\xE0\xB0\xB0\xB0",
                          "\xDB \xDB \xDB", "**\x0F\x0F", "\xB1\xB1\xDC\xDC\xDF"};
    for (int r = 0; r < 6; ++r) {
      const std::string s = rows[r];
      for (size_t i = 0; i < s.size(); ++i)
        video.at(10 + static_cast<int>(i), 18 + r) = Cell{static_cast<uint8_t>(s[i]), 0x1E};
      video.at(77, 18 + r) = Cell{0xFF, 0x1E};
    }
  }
};

TEST_F(AnimationTest, WithoutDelayTypedAheadKeysStayPending) {
  draw_logo();
  delay = 0;
  tp.keyboard.push_char('a');
  tp.keyboard.push_char('b');
  k.wait_key_animated();
  EXPECT_EQ(tp.keyboard.pending(), 2u);
  EXPECT_EQ(tp.clock.delay_calls, 0);
  delay = -5;
  k.wait_key_animated();
  EXPECT_EQ(tp.keyboard.pending(), 2u);
}

TEST_F(AnimationTest, TypedAheadKeysAreDiscardedAndTheLogoWearsAway) {
  draw_logo();
  // 0x3A must become 0x3C: background 3 stays and the foreground turns to 12.
  video.at(6, 19).attr = 0x3A;
  tp.keyboard.push_char('a');
  tp.keyboard.push_char('b');
  k.wait_key_animated();
  EXPECT_EQ(tp.keyboard.pending(), 0u);
  EXPECT_EQ(attr(6, 19), 0x3C) << "light red on the cell's background";
  EXPECT_GT(tp.clock.delay_calls, 0);
  for (int y = 18; y <= 23; ++y)
    for (int x = 4; x <= 77; ++x) {
      const uint8_t c = ch(x, y);
      EXPECT_TRUE(c == ' ' || c == 0xB2) << "cell " << x << "," << y << " still " << int(c);
    }
  // This cell began as \xB0 in the logo's first row with attribute 0x1E; toggling the intensity
  // bit gives 0x1E ^ 0x08 = 0x16.
  EXPECT_EQ(attr(12, 18), 0x16) << "a shade flared up to \xB2 with its intensity toggled";
}

TEST_F(AnimationTest, WithoutALogoTheWaitReturnsAtOnce) {
  k.wait_key_animated();
  EXPECT_EQ(tp.clock.delay_calls, 0);
}

TEST_F(AnimationTest, AKeyEndsTheAnimationAndStaysPending) {
  draw_logo();
  int polls = 0;
  tp.keyboard.on_poll = [&] {
    // The key comes at the sixth poll because keys queued before the call would be discarded as
    // typed ahead.
    if (++polls == 6) tp.keyboard.push_char('k');
  };
  k.wait_key_animated();
  EXPECT_EQ(tp.keyboard.pending(), 1u);
  bool logo_left = false;
  for (int y = 18; y <= 23; ++y) logo_left |= ch(77, y) >= 0x80;
  EXPECT_TRUE(logo_left) << "ended by the key, not by wearing the logo away";
}

}  // namespace
}  // namespace bl
