// The command line as a Linux user writes it, on the real program in a pseudo-terminal:
// flags, paths that name nothing and option text, with the exit status, what standard
// error says and whether the screen was taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"
#include "pty_harness.h"

namespace bl::test {
namespace {

// The alternate screen of a full-screen program: a run that never asks for it never took
// the screen.
constexpr const char* kScreenTaken = "\x1B[?1049h";

TEST(EndToEndCommandLine, ExitStatusStandardErrorAndTheScreen) {
  E2eFolder folder{"bl-e2e-args-"};
  folder.add_file("a.bin", "abc");
  const std::string missing = (folder.path / "nosuch" / "b.bin").string();
  struct Case {
    std::vector<std::string> args;
    int status;        // -1: runs until ended
    std::string err;   // standard error from its start ("" nothing)
    bool screen;
  };
  const Case cases[] = {
      {{"--frobnicate"}, 2, "bytelore: unknown option '--frobnicate'\nbytelore: usage: bytelore [FILE", false},
      {{"-x"}, 2, "bytelore: unknown option '-x'\nbytelore: usage:", false},
      {{"a.bin", "-q"}, 2, "bytelore: unknown option '-q'\n", false},
      {{"-h"}, 0, "", false},
      {{"--version"}, 0, "", false},
      {{missing}, 1, "bytelore: " + missing + ": No such file or directory\n", false},
      {{"a.bin", missing}, 1, "bytelore: " + missing + ": No such file or directory\n", false},
      {{"./nosuch.bin", "/G0"}, 1, "bytelore: ./nosuch.bin: No such file or directory\n", false},
      {{"~/nosuch.bin"}, 1, "bytelore: ~/nosuch.bin: No such file or directory\n", false},
      {{"--list"}, 2, "bytelore: usage: bytelore --list", false},
      {{"--list", "a.bin", "12ab"}, 2, "bytelore: FIRST is not a number: 12ab\n", false},
      {{"--list", "nosuch.bin"}, 1, "bytelore: nosuch.bin:", false},
      {{"--list", "a.bin", "0x10"}, 0, "", false},
      {{"a.bin", "/G0"}, -1, "", true},
      {{"/G0", "/Sfoo", "bar"}, -1, "", true},
      {{"/DC:\\", "/G0"}, -1, "", true},
  };
  for (const Case& c : cases) {
    const std::string what = testing::PrintToString(c.args);
    std::string command = "exec '" + std::string(BYTELORE_PATH) + "'";
    for (const std::string& a : c.args) command += " '" + a + "'";
    command += " 2>err.txt";
    PtyHarness pty;
    ASSERT_TRUE(pty.start({"/bin/sh", "-c", command})) << what;
    if (c.status >= 0) {
      ASSERT_TRUE(pty.wait_exit()) << what;
      EXPECT_EQ(pty.exit_code(), c.status) << what;
    } else {
      EXPECT_TRUE(pty.wait_for_text("setUp")) << what << "\n" << pty.screen_text();
      pty.kill_child(SIGTERM);
      ASSERT_TRUE(pty.wait_exit()) << what;
    }
    const std::string err = folder.read("err.txt");
    if (c.err.empty())
      EXPECT_EQ(err, "") << what;
    else
      EXPECT_EQ(err.substr(0, c.err.size()), c.err) << what;
    // Every line on standard error is the program's own.
    for (size_t at = 0; at < err.size(); at = err.find('\n', at) + 1)
      EXPECT_EQ(err.compare(at, 10, "bytelore: "), 0) << what << ": " << err;
    EXPECT_EQ(pty.output().find(kScreenTaken) != std::string::npos, c.screen) << what;
  }
}

}  // namespace
}  // namespace bl::test
