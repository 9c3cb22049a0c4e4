// The harness itself, against a shell's printf: what the emulator shows is what the
// bytes mean to xterm.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "pty_harness.h"

namespace bl::test {
namespace {

TEST(PtyHarness, ShowsTextColoursModesAndExitStatus) {
  PtyHarness pty;
  // Alternate screen, a red-on-blue "AB", a palette change of entry 17, a title, exit 3.
  ASSERT_TRUE(pty.start({"/bin/sh", "-c",
                         "printf '\\033[?1049h\\033[2;3H\\033[31;44mAB\\033[0m"
                         "\\033]4;17;rgb:aa/55/00\\033\\\\\\033[38;5;17mC\\033]2;hello\\007"
                         "\\033[?25l\\342\\225\\224'; sleep 0.2; exit 3"}));
  ASSERT_TRUE(pty.wait_for_row(1, "ABC╔"));
  EXPECT_EQ(pty.row_text(1), "  ABC╔");
  EXPECT_TRUE(pty.alt_screen());
  EXPECT_FALSE(pty.cursor_visible());
  EXPECT_EQ(pty.title(), "hello");
  const TermCell a = pty.cell(1, 2);
  EXPECT_EQ(a.ch, U'A');
  EXPECT_FALSE(a.default_fg);
  EXPECT_EQ(to_string(pty.cell(1, 4).fg), "#AA5500");  // follows OSC 4
  EXPECT_EQ(pty.cell(1, 5).ch, U'╔');
  EXPECT_EQ(pty.cursor_row(), 1);
  EXPECT_EQ(pty.cursor_col(), 6);
  ASSERT_TRUE(pty.wait_exit());
  EXPECT_EQ(pty.exit_code(), 3);
}

TEST(PtyHarness, SendsKeysAndResizes) {
  PtyHarness pty;
  // The shell reads one line and echoes its length and the terminal's size.
  ASSERT_TRUE(pty.start({"/bin/sh", "-c",
                         "read line; printf 'got %s\\n' \"$line\"; sleep 0.3; stty size; sleep 5"},
                        PtyHarness::Options::sized(10, 40)));
  pty.wait_quiet(100);
  pty.send("hi\r");
  ASSERT_TRUE(pty.wait_for_text("got hi"));
  pty.resize(12, 50);
  ASSERT_TRUE(pty.wait_for_text("12 50"));
  pty.kill_child(SIGTERM);
  ASSERT_TRUE(pty.wait_exit());
  EXPECT_EQ(pty.exit_signal(), SIGTERM);
}

// Nothing a program under test does reaches the user's own home or state, and the user's
// BLOR does not change the program's options; a test's env still has the last word.
TEST(PtyHarness, ChildrenGetAHomeAndAStateFolderOfTheirOwn) {
  const char* const kShowEnv = "printf '[%s|%s|%s]' \"$HOME\" \"$XDG_STATE_HOME\" \"${BLOR-unset}\"";
  ::setenv("BLOR", "/G0", 1);
  PtyHarness pty;
  const bool started = pty.start({"/bin/sh", "-c", kShowEnv});
  ::unsetenv("BLOR");
  ASSERT_TRUE(started);
  ASSERT_TRUE(pty.wait_exit());
  EXPECT_EQ(pty.output(), "[" + pty.home() + "|" + pty.home() + "/state|unset]");
  EXPECT_TRUE(std::filesystem::is_directory(pty.home()));
  EXPECT_NE(pty.home(), ::getenv("HOME") ? ::getenv("HOME") : "");

  PtyHarness own;
  PtyHarness::Options options;
  options.env = {"XDG_STATE_HOME=" + pty.home() + "/s"};
  ASSERT_TRUE(own.start({"/bin/sh", "-c", kShowEnv}, options));
  ASSERT_TRUE(own.wait_exit());
  EXPECT_EQ(own.output(), "[" + own.home() + "|" + pty.home() + "/s|unset]");
  EXPECT_NE(own.home(), pty.home());
}

}  // namespace
}  // namespace bl::test
