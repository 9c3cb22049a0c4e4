// The keyboard macro in the key wait: recording, the marks, the timed messages, replay.
#include "input/keyboard_macro.h"

#include "input/mouse.h"
#include "screen/ui_fixture.h"

namespace bl {
namespace {

// The hot-key calls of the key wait, handed to the macro as the program object does.
struct MacroKeys : HotKeyHandler {
  explicit MacroKeys(KeyboardMacro& m) : macro(m) {}
  KeyboardMacro& macro;
  int help = 0;
  void show_help() override { ++help; }
  void toggle_macro_definition() override { macro.toggle_macro_definition(); }
  void start_macro_replay() override { macro.start_macro_replay(); }
  bool macro_playing() override { return macro.macro_playing(); }
  KeyEvent replay_macro_key() override { return macro.replay_macro_key(); }
  bool macro_defining() override { return macro.macro_defining(); }
  void record_macro_key(const KeyEvent& k) override { macro.record_macro_key(k); }
};

// The macro is given animation_delay and changes it during a replay, so the tests can read 0 in
// this field and 25 again afterwards. The macro must be declared before hot, which keeps a
// reference to it.
struct KeyboardMacroTest : test::UiTest {
  int16_t animation_delay = 25;
  KeyboardMacro macro{ui.screen, tp.speaker, ui.keys, ui.messages, animation_delay};
  MacroKeys hot{macro};
  ScriptedKeyboard& kb = tp.keyboard;

  KeyboardMacroTest() { ui.keys.set_hot_keys(&hot); }

  std::string mark() const { return test::row_glyphs(video, 1, 78, 79); }
  bool shows(const std::string& text) const {
    return test::screen_dump(video).find(text) != std::string::npos;
  }
  // A key read through the key wait, with what it beeped.
  KeyEvent key(int* beeps = nullptr) {
    // Hot keys are handled inside the same get_key(), so the difference includes the beeps of the
    // messages they open.
    const int before = tp.speaker.beeps;
    ui.keys.get_key();
    if (beeps != nullptr) *beeps = tp.speaker.beeps - before;
    return ui.keys.last_key();
  }
};

TEST_F(KeyboardMacroTest, ThreeEventsReplayAsRecordedMouseIncluded) {
  int16_t mouse_values[6] = {};
  Mouse mouse{tp.mouse, tp.clock,
              MouseSettings{mouse_values[0], mouse_values[1], mouse_values[2], mouse_values[3],
                            mouse_values[4], mouse_values[5]}};
  tp.mouse.present = true;
  mouse.init_mouse();
  ui.keys.set_mouse(&mouse);

  kb.push_scan(scan::AltD);
  kb.push_char(' ');  // answers the start message: not recorded
  kb.push_char('a');
  int beeps = 0;
  EXPECT_EQ(key(&beeps), plain_key('a'));
  EXPECT_EQ(beeps, 2) << "the message's beep and the recorded key's";
  kb.push_scan(scan::F5);
  EXPECT_EQ(key(&beeps), extended_key(scan::F5));
  EXPECT_EQ(beeps, 1);
  // With cells of 8 units, 320 / 8 is column 40 and 108 / 8 is row 13. The pointer starts at
  // column 40, row 12, so this gives a Down arrow alone.
  tp.mouse.push({0, 320, 108});  // one cell down
  EXPECT_EQ(key(&beeps), extended_key(scan::Down));
  EXPECT_EQ(beeps, 1);
  kb.push_scan(scan::AltD);
  kb.push_char(' ');  // answers the end message: stored behind the macro's end
  kb.push_char('z');
  EXPECT_EQ(key(), plain_key('z'));
  // The a, F5 and Down count; the two spaces that closed the messages, and the z typed after the
  // end, do not.
  EXPECT_EQ(macro.macro_length(), 3);
  EXPECT_EQ(mark(), "M√");

  kb.push_scan(scan::AltR);
  const int reads = kb.reads;
  EXPECT_EQ(key(&beeps), plain_key('a'));
  EXPECT_EQ(beeps, 0) << "replayed keys are not recorded again";
  EXPECT_EQ(mark(), "MR");
  EXPECT_EQ(animation_delay, 0);
  EXPECT_EQ(key(), extended_key(scan::F5));
  EXPECT_EQ(key(), extended_key(scan::Down));
  EXPECT_EQ(kb.reads, reads + 1) << "only the Alt+R came from the keyboard";
  EXPECT_EQ(mark(), "M√");
  EXPECT_EQ(animation_delay, 25) << "restored after the last event";
  EXPECT_FALSE(macro.macro_playing());

  kb.push_scan(scan::AltR);  // any number of times
  EXPECT_EQ(key(), plain_key('a'));
}

TEST_F(KeyboardMacroTest, TheMarkAfterEachTransition) {
  std::string mark_in_message;
  // The message is gone by the time key() returns, so the mark shown along with it has to be
  // caught from a poll.
  kb.on_poll = [&] {
    if (shows("Start DEFINING Keyboard Macro.")) mark_in_message = mark();
  };
  kb.push_scan(scan::AltD);
  kb.push_scan(scan::AltD);  // at the macro's own message: nothing
  kb.push_char(' ');
  kb.push_char('k');
  EXPECT_EQ(key(), plain_key('k'));
  EXPECT_EQ(mark_in_message, "MD") << "shown from the start of the definition";
  EXPECT_EQ(mark(), "MD");
  EXPECT_TRUE(macro.macro_defining());

  // Three more Alt+D: the first ends the macro holding k, the second starts a new definition, and
  // the third ends that with nothing recorded, which also drops the old macro. Each space closes
  // one message.
  kb.push_scan(scan::AltD);
  kb.push_char(' ');
  kb.push_scan(scan::AltD);
  kb.push_char(' ');
  kb.push_scan(scan::AltD);  // an empty definition: the plain border, no macro
  kb.push_char(' ');
  kb.push_char('e');
  EXPECT_EQ(key(), plain_key('e'));
  EXPECT_EQ(mark(), "═╕");
  EXPECT_EQ(macro.macro_length(), 0);

  bool no_macro_message = false;
  kb.on_poll = [&] { no_macro_message |= shows("No Keyboard Macro Defined."); };
  kb.push_scan(scan::AltR);
  kb.push_char(' ');
  kb.push_char('f');
  EXPECT_EQ(key(), plain_key('f'));
  EXPECT_TRUE(no_macro_message);
  EXPECT_FALSE(macro.macro_playing());
  EXPECT_EQ(mark(), "═╕");
}

TEST_F(KeyboardMacroTest, TheMarkComesBackAfterARedrawOfTheBorder) {
  // Writes the two border characters (═ is 0xCD, ╕ is 0xB8) over the mark, as a redraw would, then
  // lets the macro put back what its state calls for.
  const auto redrawn = [&] {
    video.at(78, 1).ch = 0xCD;
    video.at(79, 1).ch = 0xB8;
    macro.redraw_mark();
    return mark();
  };
  EXPECT_EQ(redrawn(), "═╕") << "no macro yet";
  // toggle_macro_definition() waits at its message, so the key that closes it is queued
  // beforehand.
  kb.push_char(' ');
  macro.toggle_macro_definition();
  EXPECT_EQ(redrawn(), "MD");
  macro.record_macro_key(plain_key('a'));
  macro.record_macro_key(plain_key('b'));
  kb.push_char(' ');
  macro.toggle_macro_definition();
  EXPECT_EQ(redrawn(), "M√");
  macro.start_macro_replay();
  EXPECT_EQ(redrawn(), "MR");
}

TEST_F(KeyboardMacroTest, MessagesCloseAfterFiveSecondsWithTheCountdown) {
  std::string countdown;
  bool message_shown = false;
  kb.on_poll = [&] {
    message_shown |= shows("Press [ALT]+[D] again to end DEFINE.");
    // Keeps digits alone and skips repeats, since several polls can see the same one.
    const char c = static_cast<char>(video.at(80, 25).ch);
    if (c >= '1' && c <= '9' && (countdown.empty() || countdown.back() != c)) countdown += c;
  };
  kb.push_scan(scan::AltD);
  // The message takes 5 of these 6 seconds and closes; the last second passes in the outer wait,
  // which then reads q.
  kb.push_idle(6000);
  kb.push_char('q');
  const int64_t start = tp.clock.seconds();
  EXPECT_EQ(key(), plain_key('q'));
  EXPECT_TRUE(message_shown);
  EXPECT_EQ(countdown, "54321");
  EXPECT_GE(tp.clock.seconds() - start, 5);
  EXPECT_FALSE(shows("Start DEFINING")) << "closed by itself";
  EXPECT_EQ(ui.keys.key_timeout(), 0) << "the time limit ends with the message";
  EXPECT_TRUE(macro.macro_defining());
  EXPECT_NE(video.at(80, 25).ch, '1') << "the corner restored";
}

TEST_F(KeyboardMacroTest, TwoHundredEventsAtMostTheRestRefusedWithABeep) {
  kb.push_char(' ');
  macro.toggle_macro_definition();
  // Letters A to Z in turn, so the refused '!' cannot be mistaken for a stored event. With 200
  // events the last has index 199, and 199 % 26 = 17 makes it an R.
  for (int i = 0; i < KeyboardMacro::kMaxEvents; ++i) macro.record_macro_key(plain_key('A' + i % 26));
  const int beeps = tp.speaker.beeps;
  macro.record_macro_key(plain_key('!'));
  EXPECT_EQ(tp.speaker.beeps, beeps + 1);
  kb.push_char(' ');
  macro.toggle_macro_definition();
  EXPECT_EQ(macro.macro_length(), KeyboardMacro::kMaxEvents);

  macro.start_macro_replay();
  KeyEvent last;
  // Exactly as many calls as stored events: taking the last one ends the replay by itself.
  for (int i = 0; i < KeyboardMacro::kMaxEvents; ++i) last = macro.replay_macro_key();
  EXPECT_EQ(last, plain_key('A' + (KeyboardMacro::kMaxEvents - 1) % 26)) << "not the refused '!'";
  EXPECT_FALSE(macro.macro_playing());
}

TEST_F(KeyboardMacroTest, AltRDuringADefinitionDoesNothing) {
  kb.push_scan(scan::AltD);
  kb.push_char(' ');
  kb.push_char('1');
  EXPECT_EQ(key(), plain_key('1'));
  kb.push_scan(scan::AltD);
  kb.push_char(' ');
  kb.push_char('x');
  EXPECT_EQ(key(), plain_key('x'));  // a macro of one key now

  kb.push_scan(scan::AltD);
  kb.push_char(' ');
  // The macro defined above holds '1'. Had Alt+R replayed it, key() would return '1' and not the
  // '2' typed afterwards.
  kb.push_scan(scan::AltR);
  kb.push_char('2');
  int beeps = 0;
  EXPECT_EQ(key(), plain_key('2'));
  kb.push_scan(scan::AltR);
  kb.push_char('3');
  EXPECT_EQ(key(&beeps), plain_key('3')) << "no replay of the old macro";
  EXPECT_EQ(beeps, 1) << "the 3 alone: Alt+R is neither stored nor answered";
  EXPECT_FALSE(macro.macro_playing());
  EXPECT_EQ(mark(), "MD");
}

TEST_F(KeyboardMacroTest, AReplayedF1OpensHelpAsTyped) {
  kb.push_scan(scan::AltD);
  kb.push_char(' ');
  kb.push_scan(scan::F1);
  kb.push_char('x');
  EXPECT_EQ(key(), plain_key('x'));
  EXPECT_EQ(hot.help, 1);
  kb.push_scan(scan::AltD);
  kb.push_char(' ');
  kb.push_scan(scan::AltR);
  // One call covers the whole replay: the recorded F1 goes to the help call, raising the count to
  // 2, and x is handed back.
  EXPECT_EQ(key(), plain_key('x'));
  EXPECT_EQ(hot.help, 2);
}

}  // namespace
}  // namespace bl
