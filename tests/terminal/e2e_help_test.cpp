// The real program and its shipped help file in a pseudo-terminal: no missing-help
// message at start, F1 on the main menu bar shows the bar's page, Esc gives the screen back.
#include <gtest/gtest.h>

#include <string>

#include "e2e_folder.h"
#include "pty_harness.h"

namespace bl::test {
namespace {

// Rows 1-24 of the program's screen (row 0 holds the running clock).
std::string screen_below_clock(const PtyHarness& pty) {
  std::string s;
  for (int row = 1; row < 25; ++row) s += pty.row_text(row) + "\n";
  return s;
}

TEST(EndToEnd, F1OnTheMainMenuBarShowsItsHelpPageAndEscGivesTheScreenBack) {
  E2eFolder folder;  // no option file in it
  PtyHarness pty;
  PtyHarness::Options options;
  options.env = {"BYTELORE_MOUSE=0", "BLOR"};
  ASSERT_TRUE(pty.start({BYTELORE_PATH, "/G0"}, options));  // no logo animation
  ASSERT_TRUE(pty.wait_for_text("ESC►eXit")) << pty.screen_text();
  pty.wait_quiet();
  EXPECT_EQ(pty.screen_text().find("not present"), std::string::npos) << pty.screen_text();
  EXPECT_EQ(pty.row_text(24).rfind("F1►Help│ESC►eXit", 0), 0u) << "key-help keeps F1-Help with a help file";
  const std::string before = screen_below_clock(pty);

  pty.send("\x1BOP");  // F1
  ASSERT_TRUE(pty.wait_for_text("Help Page 2")) << pty.screen_text();
  pty.wait_quiet();
  const std::string shown = pty.screen_text();
  EXPECT_NE(shown.find("The main menu bar"), std::string::npos) << shown;
  EXPECT_NE(shown.find("setUp   data path"), std::string::npos) << shown;
  EXPECT_EQ(pty.row_text(24).rfind("F1►HelpIndex│", 0), 0u) << pty.row_text(24);

  pty.send("\x1B");  // Esc
  ASSERT_TRUE(pty.wait_for_row(24, "F1►Help│ESC►eXit")) << pty.screen_text();
  pty.wait_quiet();
  EXPECT_EQ(screen_below_clock(pty), before);

  pty.send("\x1B");  // Esc on the bar: the exit menu
  ASSERT_TRUE(pty.wait_for_text("Return to DOS")) << pty.screen_text();
  pty.send("\r");
  ASSERT_TRUE(pty.wait_exit()) << pty.screen_text();
  EXPECT_EQ(pty.exit_code(), 0);
}

}  // namespace
}  // namespace bl::test
