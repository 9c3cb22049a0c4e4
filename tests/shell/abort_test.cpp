// The hard-error handler's Abort from deep inside a file operation: the program quits
// through program_quit, what can still be written is written, and run returns 0.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "platform/fake/faulty_dos.h"
#include "shell/program.h"
#include "support/test_platform.h"

namespace bl::test {
namespace {

constexpr int kTrigger = 0x17;  // Ctrl+W: the test's own "write now"

// Runs `write` when the program reads the trigger key: a write at a moment the test
// chooses, deep inside the running program, as a menu's write would be.
struct WritingKeyboard final : Keyboard {
  explicit WritingKeyboard(Keyboard& k) : keys(k) {}
  bool key_waiting(int timeout_ms) override { return keys.key_waiting(timeout_ms); }
  KeyEvent read_key() override {
    const KeyEvent k = keys.read_key();
    if (k.char_code == kTrigger && write) write();
    return k;
  }
  Keyboard& keys;
  std::function<void()> write;
};

TEST(Abort, QuitsThroughProgramQuitInTheMiddleOfAChangeAndRunReturnsZero) {
  auto tp = TestPlatform::with_files();
  tp->keyboard.idle_limit_ms = 0;
  tp->dir->write("data.bin", "0123456789");
  FaultyDos faulty(tp->dos());
  WritingKeyboard keyboard(tp->keyboard);
  Platform platform{tp->console, keyboard, tp->mouse, faulty, tp->clock, tp->speaker, tp->state_files.get()};
  Program program(platform);
  int beeps_before = -1;
  keyboard.write = [&] {
    CurrentFile::Change change(program.current_file(), ChangeKind::replace, "two writes");
    ASSERT_TRUE(change.overwrite(0, reinterpret_cast<const uint8_t*>("AB"), 2).ok());  // held by the journal
    ASSERT_TRUE(change.overwrite(2, reinterpret_cast<const uint8_t*>("CD"), 2).ok());
    faulty.fail(FaultyDos::Op::write, 1, EIO, 1000);
    beeps_before = tp->speaker.beeps;
    (void)change.finish();  // their write fails; Abort answers: this never returns
    ADD_FAILURE() << "the failed write returned";
  };
  tp->keyboard.push_char(' ');  // the message about the missing help file
  tp->keyboard.push_char(kTrigger);
  tp->keyboard.push_char('a');
  EXPECT_EQ(program.run({"/G0", "/Fdata.bin"}), 0);
  EXPECT_TRUE(program.quit_requested());
  EXPECT_EQ(tp->speaker.beeps - beeps_before, 2) << "one prompt";
  EXPECT_EQ(faulty.failures(), 1);
  EXPECT_FALSE(program.current_file().is_open()) << "program_quit closed the file";
  EXPECT_EQ(tp->dir->read("data.bin"), "0123456789") << "the change is before or after, never half";
  EXPECT_EQ(row_text(program.ui().video, 25).find(" DISK NOT READY"), std::string::npos)
      << "the prompt was taken off";
}

// Start-up installs the program's handler, and the program removes it when it goes.
TEST(Abort, HandlerIsInstalledAtStartUpAndRemovedWithTheProgram) {
  auto tp = TestPlatform::with_files();
  tp->keyboard.idle_limit_ms = 0;
  tp->dir->write("data.bin", "0123456789");
  FaultyDos faulty(tp->dos());
  Platform platform{tp->console, tp->keyboard, tp->mouse, faulty, tp->clock, tp->speaker};
  {
    Program program(platform);
    tp->keyboard.push_char(' ');
    EXPECT_THROW(program.run({"/G0"}), ScriptExhausted);
    const auto h = faulty.open("DATA.BIN", OpenMode::read_write);
    ASSERT_TRUE(h.ok());
    faulty.fail(FaultyDos::Op::write, 1, EIO, 1);
    tp->keyboard.push_char('R');
    const int beeps = tp->speaker.beeps;
    EXPECT_EQ(faulty.write(h.value, "X", 1).value, 1) << "retried";
    EXPECT_EQ(tp->speaker.beeps - beeps, 2);
    EXPECT_EQ(faulty.close(h.value), DosError::none);
  }
  const auto h = faulty.open("DATA.BIN", OpenMode::read_write);
  faulty.fail(FaultyDos::Op::write, 1, EIO, 1);
  EXPECT_EQ(faulty.write(h.value, "Y", 1).error, DosError::write_fault) << "no handler left";
  EXPECT_EQ(faulty.close(h.value), DosError::none);
  EXPECT_EQ(tp->dir->read("data.bin"), "X123456789");
}

// Abort answered to a failure of program_quit's own write-out: the quit goes on, the
// screen is left for the shell and run returns 0.
TEST(Abort, FailureOfTheWriteOutAtQuitStillEndsTheQuit) {
  auto tp = TestPlatform::with_files();
  tp->keyboard.idle_limit_ms = 0;
  tp->dir->write("data.bin", "0123456789");
  FaultyDos faulty(tp->dos());
  Platform platform{tp->console, tp->keyboard, tp->mouse, faulty, tp->clock, tp->speaker};
  Program program(platform);
  faulty.fail(FaultyDos::Op::close, 1, ENOSPC, 1000);
  tp->keyboard.push_char(' ');  // the message about the missing help file
  tp->keyboard.push_char(0x1B);  // the eXit menu
  tp->keyboard.push_char('\r');  // Return to DOS
  tp->keyboard.push_char('a');   // Abort at the prompt the close brings
  EXPECT_EQ(program.run({"/G0", "/Fdata.bin"}), 0);
  EXPECT_TRUE(program.quit_requested());
  EXPECT_EQ(faulty.failures(), 1) << "one prompt";
  EXPECT_FALSE(program.current_file().is_open());
  int x = 0, y = 0;
  program.ui().screen.get_cursor_pos(x, y);
  EXPECT_EQ(y, 24) << "the quit went on to the screen";
  EXPECT_EQ(tp->keyboard.pending(), 0u);
}

}  // namespace
}  // namespace bl::test
