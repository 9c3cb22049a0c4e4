// The real program in a pseudo-terminal: start with a file, the main screen, the running
// clock, leaving through the exit menu, and the terminal given back.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "e2e_support.h"
#include "pty_harness.h"

namespace bl::test {
namespace {

// The seconds of the clock in the top border ("hh:mm.ss" at columns 68-75, 0-based 67).
std::string clock_text(const PtyHarness& pty) {
  const std::string row = pty.row_text(0);
  const size_t at = row.find(" ╞", row.find("╡ ", 10));
  return at == std::string::npos ? row : row.substr(at - 17, 17);
}

TEST(EndToEnd, MainScreenWithAFileAndQuitThroughTheExitMenu) {
  E2eFolder folder;
  folder.add_file("sample.bin", std::string(4242, '\x5A'));
  PtyHarness pty;
  ASSERT_TRUE(start_program(pty, {BYTELORE_PATH, "/Fsample.bin"}, "SAMPLE.BIN")) << pty.screen_text();
  ASSERT_TRUE(pty.wait_for_text("ESC►eXit")) << pty.screen_text();

  // The terminal reports the mouse, so frames carry the mouse mark.
  EXPECT_NE(pty.row_text(0).find("╒■╡ BYTELORE File Utility Program ╞"), std::string::npos)
      << pty.screen_text();
  EXPECT_NE(pty.row_text(1).find("setUp           View           Edit"), std::string::npos)
      << pty.screen_text();
  EXPECT_NE(pty.row_text(4).find("File Name═►SAMPLE.BIN"), std::string::npos) << pty.screen_text();
  EXPECT_NE(pty.row_text(5).find("Size═►4242"), std::string::npos);
  EXPECT_NE(pty.row_text(23).find("╡ BYTELORE Version 1.10 ╞"), std::string::npos);
  EXPECT_TRUE(pty.alt_screen());

  // The clock moves on: a generous deadline, since a loaded machine may be slow.
  const std::string before = clock_text(pty);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (clock_text(pty) == before && std::chrono::steady_clock::now() < deadline) pty.pump(100);
  EXPECT_NE(clock_text(pty), before) << "the clock stood still";

  pty.send("\x1B");
  ASSERT_TRUE(pty.wait_for_text("Return to DOS")) << pty.screen_text();
  pty.send("\r");
  ASSERT_TRUE(pty.wait_exit()) << pty.screen_text();
  EXPECT_EQ(pty.exit_code(), 0);
  EXPECT_FALSE(pty.alt_screen());
  EXPECT_TRUE(pty.cursor_visible());
}

TEST(EndToEnd, HelpAndVersionDoNotTakeTheScreen) {
  for (const char* arg : {"--help", "--version"}) {
    SCOPED_TRACE(arg);
    PtyHarness pty;
    ASSERT_TRUE(pty.start({BYTELORE_PATH, arg}));
    ASSERT_TRUE(pty.wait_exit());
    EXPECT_EQ(pty.exit_code(), 0);
    EXPECT_EQ(pty.output().find("\x1B[?1049h"), std::string::npos) << "took the alternate screen";
    // The help is longer than the terminal: what it wrote, not what still shows.
    EXPECT_NE(pty.output().find(std::string(arg) == "--help" ? "/Fname" : "BYTELORE 1.10"), std::string::npos)
        << pty.output();
  }
}

}  // namespace
}  // namespace bl::test
