// The real program in a pseudo-terminal: a file picked with select File appears in the
// panel; a colour changed in the colour menu and saved with save Options is there again
// at the next start.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_support.h"
#include "pty_harness.h"

namespace bl::test {
namespace {

// A temporary working directory holding an (empty) option file, so that save Options
// rewrites that one and never writes beside the binary. Its name is a valid 8.3 name:
// the saved data path must name it again in the next run, whatever else /tmp holds then
// (an alias such as BL-E2E~3 is numbered anew by each run).
struct SetupFolder : E2eFolder {
  SetupFolder() : E2eFolder("bl") {
    add_file("pick.txt", "picked");
    add_file("bytelore.cfg", "");
  }
  std::string option_file() const { return read("bytelore.cfg"); }
};


bool start(PtyHarness& pty) {
  PtyHarness::Options options;
  options.env = {"BYTELORE_MOUSE=0", "BLOR"};
  return start_program(pty, {BYTELORE_PATH, "/G0"}, "ESC►eXit", options);
}

void quit(PtyHarness& pty) {
  pty.send("X");
  pty.wait_quiet();
  pty.send("\r");
  EXPECT_TRUE(pty.wait_exit());
}

TEST(EndToEnd, SelectFileThenAColourSavedAndThereAtTheNextStart) {
  SetupFolder folder;
  Rgb initial_bar, changed_bar;
  {
    PtyHarness pty;
    ASSERT_TRUE(start(pty)) << pty.screen_text();
    initial_bar = pty.cell(1, 70).bg;  // inside eXit on the menu bar

    pty.send("\r");  // setUp, with the bar on select File
    ASSERT_TRUE(pty.wait_for_text("save Options")) << pty.screen_text();
    pty.wait_quiet();
    pty.send("\r");
    ASSERT_TRUE(pty.wait_for_text("PICK LIST")) << pty.screen_text();
    pty.wait_quiet();
    pty.send("P");  // the bar to PICK.TXT
    pty.wait_quiet();
    pty.send("\r");
    ASSERT_TRUE(pty.wait_for_text("File Name═►PICK.TXT")) << pty.screen_text();
    ASSERT_TRUE(pty.wait_for_text("Size═►6")) << pty.screen_text();
    pty.wait_quiet();

    // setUp, menu Colors, Main: background up by one (white wraps to black), Enter.
    pty.send("u");
    ASSERT_TRUE(pty.wait_for_text("save Options")) << pty.screen_text();
    pty.wait_quiet();
    pty.send(std::string(kDown) + kDown + kDown + "\r");
    ASSERT_TRUE(pty.wait_for_text("Default colors")) << pty.screen_text();
    pty.wait_quiet();
    pty.send("M");
    ASSERT_TRUE(pty.wait_for_text("Non-selected")) << pty.screen_text();
    pty.wait_quiet();
    pty.send(kUp);
    pty.wait_quiet();
    pty.send("\r");
    pty.wait_quiet();
    changed_bar = pty.cell(1, 70).bg;
    EXPECT_FALSE(changed_bar == initial_bar) << "the bar is drawn in the new colour at once";

    pty.send("O");  // save Options
    ASSERT_TRUE(pty.wait_for_text("option file updated")) << pty.screen_text();
    pty.send(" ");
    pty.wait_quiet();
    pty.send("\x1B");
    pty.wait_quiet();
    quit(pty);
  }
  const std::string saved = folder.option_file();
  EXPECT_NE(saved.find("\r\n/L19\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\r\n/FPICK.TXT\r\n"), std::string::npos) << saved;

  PtyHarness again;
  ASSERT_TRUE(start(again)) << again.screen_text();
  EXPECT_TRUE(again.cell(1, 70).bg == changed_bar) << to_string(again.cell(1, 70).bg);
  EXPECT_TRUE(again.wait_for_text("File Name═►PICK.TXT")) << "the saved /F opened the file again";
  quit(again);
}

}  // namespace
}  // namespace bl::test
