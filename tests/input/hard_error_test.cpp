// The hard-error prompt on row 25 and the Esc check of long operations.
#include "input/hard_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <functional>
#include <string>

#include "platform/cp437.h"
#include "platform/fake/faulty_dos.h"
#include "screen/ui.h"
#include "support/test_doubles.h"
#include "support/test_platform.h"

namespace bl::test {
namespace {

struct CountingHotKeys final : HotKeyHandler {
  int helps = 0;
  void show_help() override { ++helps; }
};

// Declaration order is construction order here: the fault layer and the spy keyboard wrap the test
// platform's parts, the platform refers to both, the Ui is built on it, and the handler takes its
// parts from the Ui. A member moved above one it uses would get an object not yet constructed.
struct HardErrorTest : ::testing::Test {
  std::unique_ptr<TestPlatform> tp = TestPlatform::with_files();
  FaultyDos faulty{tp->dos()};
  SpyKeyboard keyboard{tp->keyboard};
  Platform platform{tp->console, keyboard, tp->mouse, faulty, tp->clock, tp->speaker};
  Ui ui{platform};
  RecordingQuit quit;
  HardError handler{ui.hard_error_parts(), quit};
  CountingHotKeys hot_keys;

  HardErrorTest() {
    ui.keys.set_hot_keys(&hot_keys);
    ui.messages.show_keyhelp("F1-Help ESC-Done");
  }
  std::string row25() const { return row_text(ui.video, 25); }
};

// Both texts are padded so that the device part ends in column 19 (4 + 15 and 1 + 18 characters).
// In code page 437 a box character is one byte, so the size of a line is also its width in
// columns.
const std::string kDiskLine = cp437("    DISK NOT READY. ║ [R]etry │ [A]bort │");
const std::string kPrinterLine = cp437(" PRINTER NOT READY. ║ [R]etry │ [A]bort │");

TEST_F(HardErrorTest, PromptNamesTheDeviceInWhiteOnRedAndTheKeyHelpLineComesBack) {
  struct Case {
    uint16_t error_info;
    const std::string& line;
  };
  // Bit 15 of the error word picks the device: 0x8000 and 0x8D02 name the printer, 0x0000 and
  // 0x0D02 the disk. The lower bits change nothing in the text.
  for (const Case& c : {Case{0x0000, kDiskLine}, Case{0x8000, kPrinterLine}, Case{0x0D02, kDiskLine},
                        Case{0x8D02, kPrinterLine}}) {
    const std::string before = row25();
    const uint8_t before_attr = attr_at(ui.video, 40, 25);
    std::string shown;
    int beeps_at_read = -1;
    std::vector<uint8_t> attrs;
    // Row 25 is put back before the handler returns, so the prompt has to be captured while the
    // key is being read. The hook is set anew for each case because it refers to that round's
    // locals.
    keyboard.on_read = [&] {
      shown = row25();
      beeps_at_read = tp->speaker.beeps;
      for (int x = 1; x <= 80; ++x) attrs.push_back(attr_at(ui.video, x, 25));
    };
    const int beeps = tp->speaker.beeps;
    const int64_t ms = tp->clock.milliseconds();
    tp->keyboard.push_char('r');
    EXPECT_TRUE(handler.hard_error_handler(c.error_info)) << std::hex << c.error_info;
    EXPECT_EQ(shown.substr(0, c.line.size()), c.line) << std::hex << c.error_info;
    EXPECT_EQ(beeps_at_read - beeps, 2) << "two beeps before the key";
    EXPECT_EQ(tp->clock.milliseconds() - ms, 600) << "300 ms after each";
    // Attribute 0x4F is background 4, red, under foreground 15, bright white. Column x was stored
    // at index x - 1.
    for (int x = 1; x <= 79; ++x) EXPECT_EQ(attrs[static_cast<size_t>(x - 1)], 0x4F) << "column " << x;
    EXPECT_EQ(row25(), before) << "the key-help line is back";
    EXPECT_EQ(attr_at(ui.video, 40, 25), before_attr);
  }
  EXPECT_EQ(quit.aborts, 0);
}

TEST_F(HardErrorTest, AOrAQuitsEveryOtherKeyRetries) {
  struct Case {
    KeyEvent key;
    bool abort;
  };
  for (const Case& c : {Case{plain_key('r'), false}, Case{plain_key('R'), false}, Case{plain_key('\r'), false},
                        Case{plain_key(0x1B), false}, Case{extended_key(0x3B), false},
                        Case{plain_key('a'), true}, Case{plain_key('A'), true}}) {
    // Each key gets a fresh handler: after an Abort a handler refuses later errors without a
    // prompt, so a shared one would leave the 'A' after 'a' unread.
    RecordingQuit q;
    HardError h{ui.hard_error_parts(), q};
    tp->keyboard.push(c.key);
    EXPECT_EQ(h.hard_error_handler(0), !c.abort) << c.key.char_code << "/" << c.key.scan_code;
    EXPECT_EQ(q.aborts, c.abort ? 1 : 0) << c.key.char_code;
  }
  EXPECT_EQ(hot_keys.helps, 0) << "F1 is an answer here, not help";
}

// The key is read below the key wait: no caches written out, no clock, no hot keys;
// and neither a failure while the prompt is shown nor one after Abort asks again.
TEST_F(HardErrorTest, NoKeyWaitNoSecondPromptWhileShownOrAfterAbort) {
  // This Ui runs on a file layer that counts key waits, while it shares keyboard and speaker with
  // the fixture. A count of 0 shows that the prompt read its key without the key wait.
  NoFilesDos counting;
  Platform bare{tp->console, keyboard, tp->mouse, counting, tp->clock, tp->speaker};
  Ui bare_ui{bare};
  HardError h{bare_ui.hard_error_parts(), quit};
  // Starts as true so that false must come from the call inside the hook, which raises a second
  // error while the first prompt waits for its key.
  bool nested = true;
  keyboard.on_read = [&] { nested = h.hard_error_handler(0); };
  tp->keyboard.push_char('R');
  EXPECT_TRUE(h.hard_error_handler(0x8000));
  EXPECT_FALSE(nested) << "a nested failure gives up without a prompt";
  EXPECT_EQ(tp->speaker.beeps, 2);
  EXPECT_EQ(counting.key_waits, 0);
  keyboard.on_read = nullptr;
  tp->keyboard.push_char('A');
  EXPECT_FALSE(h.hard_error_handler(0));
  EXPECT_EQ(quit.aborts, 1);
  // No key is queued for this third error: it is refused before anything is read or sounded. Two
  // prompts at two beeps each make the total of 4.
  EXPECT_FALSE(h.hard_error_handler(0)) << "program_quit's own write-out";
  EXPECT_EQ(tp->speaker.beeps, 4);
}

// With the handler installed, a write that fails three attempts gives three prompts,
// and the retry after them puts the bytes on disk.
TEST_F(HardErrorTest, ThreeFailedAttemptsThreePromptsThenTheWriteIsDone) {
  faulty.set_critical_error_handler(&handler);
  tp->dir->write("data.bin", "0123456789");
  const auto h = faulty.open("DATA.BIN", OpenMode::read_write);
  ASSERT_TRUE(h.ok());
  int prompts = 0;
  keyboard.on_read = [&] { prompts += row25().starts_with(kDiskLine) ? 1 : 0; };
  tp->keyboard.push_text("RRR");
  // The first three write attempts fail with EIO; each 'R' starts the next one, and the fourth
  // goes through. All of this happens inside the single write call below, and the bytes must still
  // land at offset 2.
  faulty.fail(FaultyDos::Op::write, 1, EIO, 3);
  ASSERT_TRUE(faulty.seek(h.value, 2, SeekFrom::start).ok());
  EXPECT_EQ(faulty.write(h.value, "AB", 2).value, 2);
  EXPECT_EQ(prompts, 3);
  EXPECT_EQ(faulty.failures(), 3);
  EXPECT_EQ(faulty.close(h.value), DosError::none);
  EXPECT_EQ(tp->dir->read("data.bin"), "01AB456789");
}

TEST_F(HardErrorTest, PlainErrorsAndTheNthCallFaultsOfTheFaultLayer) {
  faulty.set_critical_error_handler(&handler);
  tp->dir->write("data.bin", "0123456789");
  const int16_t h = faulty.open("DATA.BIN", OpenMode::read_write).value;
  // Calls 2 and 3 of set_size fail. The first keeps the length at 10 and the fourth cuts the file
  // to 4 bytes, which is why "0123" is read back at the end.
  faulty.fail(FaultyDos::Op::set_size, 2, EACCES, 2);
  EXPECT_EQ(faulty.set_size(h, 10), DosError::none);
  EXPECT_EQ(faulty.set_size(h, 4), DosError::access_denied) << "no prompt for a plain error";
  EXPECT_EQ(faulty.set_size(h, 4), DosError::access_denied);
  EXPECT_EQ(faulty.set_size(h, 4), DosError::none);
  EXPECT_EQ(tp->speaker.beeps, 0);
  // ENOSPC, unlike EACCES, reaches the critical error handler, so an answer must be queued; the
  // abort then becomes read_fault for the caller.
  faulty.fail(FaultyDos::Op::read, 1, ENOSPC);
  tp->keyboard.push_char('A');
  char b = 0;
  EXPECT_EQ(faulty.read(h, &b, 1).error, DosError::read_fault) << "Abort answered";
  EXPECT_EQ(quit.aborts, 1);
  EXPECT_EQ(faulty.close(h), DosError::none);
  EXPECT_EQ(tp->dir->read("data.bin"), "0123");
}

TEST_F(HardErrorTest, EscapePressedAsksOnEscAndDropsEveryOtherKey) {
  struct Case {
    std::vector<KeyEvent> keys;
    bool cancel;
    int helps;
  };
  const KeyEvent esc = plain_key(0x1B), x = plain_key('x'), f1 = extended_key(0x3B);
  // An Esc opens the confirmation box and the next key answers it: a second Esc cancels, 'x' goes
  // on. In {x, esc, esc, x} the first x is dropped, the two Escs ask and confirm, and the last x
  // is read away too.
  for (const Case& c : {Case{{esc, esc}, true, 0}, Case{{esc, x}, false, 0}, Case{{x, plain_key('y')}, false, 0},
                        Case{{x, f1, plain_key('z')}, false, 1}, Case{{x, esc, esc, x}, true, 0}, Case{{}, false, 0}}) {
    CountingHotKeys help;
    ui.keys.set_hot_keys(&help);
    for (const KeyEvent& k : c.keys) tp->keyboard.push(k);
    const int beeps = tp->speaker.beeps;
    EXPECT_EQ(handler.escape_pressed(), c.cancel) << c.keys.size();
    const bool asked = tp->speaker.beeps > beeps;  // the confirmation box beeps
    EXPECT_EQ(asked, std::find(c.keys.begin(), c.keys.end(), esc) != c.keys.end()) << c.keys.size();
    EXPECT_EQ(tp->keyboard.pending(), 0u) << "every key typed meanwhile is read";
    EXPECT_EQ(help.helps, c.helps);
    // The key input was given the address of help, which goes out of scope with this round.
    ui.keys.set_hot_keys(&hot_keys);
  }
}

// F1 as the last key typed during the operation: help opens, and once it closes the
// operation goes on at once; no further key is waited for.
TEST_F(HardErrorTest, HelpDuringTheCheckLetsTheOperationGoOnAtOnce) {
  tp->keyboard.idle_limit_ms = 0;  // a wait for another key would end the script
  tp->keyboard.push_char('x');
  tp->keyboard.push_scan(scan::F1);
  const int64_t start = tp->clock.milliseconds();
  bool cancel = true;
  ASSERT_NO_THROW(cancel = handler.escape_pressed());
  EXPECT_FALSE(cancel);
  EXPECT_EQ(hot_keys.helps, 1);
  EXPECT_EQ(tp->clock.milliseconds(), start) << "nothing waited";
}

// A macro being replayed runs the operation: the check reads only what is typed, never
// the replay's events; Esc Esc cancels the operation and ends the replay.
TEST_F(HardErrorTest, DuringAReplayTheCheckReadsOnlyTheKeyboard) {
  struct Replay final : HotKeyHandler {
    // Begins with Esc Esc on purpose: if the check took these events instead of typed keys, it
    // would cancel, and fewer than three would be left.
    std::deque<KeyEvent> events{plain_key(0x1B), plain_key(0x1B), plain_key('r')};
    bool playing = true;
    bool macro_playing() override { return playing; }
    KeyEvent replay_macro_key() override {
      const KeyEvent k = events.front();
      events.pop_front();
      return k;
    }
    void stop_macro_replay() override { playing = false; }
  };
  struct Case {
    std::string typed;
    bool cancel;
  };
  // In "\x1Bx" the x is no hex digit and so ends the escape. A letter from a to f in its place
  // would be taken into the escape.
  for (const Case& c : {Case{"", false}, Case{"x", false}, Case{"\x1Bx", false}, Case{"q\x1B\x1B", true}}) {
    SCOPED_TRACE(::testing::PrintToString(c.typed));
    Replay replay;
    ui.keys.set_hot_keys(&replay);
    tp->keyboard.push_text(c.typed);
    EXPECT_EQ(handler.escape_pressed(), c.cancel);
    EXPECT_EQ(replay.events.size(), 3u) << "the replay's events stay for it";
    EXPECT_EQ(replay.playing, !c.cancel) << "the replay goes on unless cancelled";
    EXPECT_EQ(tp->keyboard.pending(), 0u);
    ui.keys.set_hot_keys(&hot_keys);
  }
}

}  // namespace
}  // namespace bl::test
