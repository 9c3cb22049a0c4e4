// The real program in a pseudo-terminal as a new user starts it: host paths as arguments,
// files that cannot be read without blocking, terminals that cannot show the screen, an
// 8-colour terminal, a terminal too small, fatal signals and a full standard output.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "pty_harness.h"

namespace bl::test {
namespace {

namespace fs = std::filesystem;


// Starts the program and waits for the main menu bar.
bool start_main_screen(PtyHarness& pty, std::vector<std::string> args,
                       const PtyHarness::Options& options = {}) {
  args.insert(args.begin(), BYTELORE_PATH);
  return start_program(pty, args, "setUp", options);
}

TEST(EndToEnd, TerminalsThatCannotShowTheScreenAreRefused) {
  struct Case {
    std::vector<std::string> env;
    const char* message;
  };
  const Case cases[] = {
      {{"TERM=dumb"}, "bytelore: the terminal type \"dumb\" (TERM) cannot move the cursor"},
      {{"TERM=foobar"}, "bytelore: unknown terminal type \"foobar\" (TERM)"},
      {{"TERM"}, "bytelore: unknown terminal type: TERM is not set"},
  };
  for (const Case& c : cases) {
    PtyHarness pty;
    PtyHarness::Options options;
    options.env = c.env;
    ASSERT_TRUE(pty.start({BYTELORE_PATH, "/G0"}, options));
    ASSERT_TRUE(pty.wait_exit()) << c.env.front();
    pty.pump(50);
    EXPECT_EQ(pty.exit_code(), 1) << c.env.front();
    EXPECT_NE(pty.screen_text().find(c.message), std::string::npos) << c.env.front() << "\n" << pty.screen_text();
    EXPECT_FALSE(pty.alt_screen()) << c.env.front();
  }
}

// Bit 7 of the default colours (bright backgrounds) never becomes the terminal's blink.
TEST(EndToEnd, EightColourTerminalsNeverBlink) {
  for (const char* term : {"xterm", "linux"}) {
    E2eFolder folder{"bl-e2e-start-"};
    PtyHarness pty;
    PtyHarness::Options options;
    options.term = term;
    ASSERT_TRUE(start_main_screen(pty, {"/G0"}, options)) << term << "\n" << pty.screen_text();
    pty.wait_quiet();
    int blinking = 0;
    for (int row = 0; row < 25; ++row)
      for (int col = 0; col < 80; ++col) blinking += pty.cell(row, col).blink ? 1 : 0;
    EXPECT_EQ(blinking, 0) << term;
    EXPECT_EQ(pty.output().find("\x1B[5m"), std::string::npos) << term;
    EXPECT_TRUE(pty.cell(1, 4).bold) << term << ": the bar's light blue is bright through bold";
    pty.kill_child(SIGTERM);
    ASSERT_TRUE(pty.wait_exit());
  }
}

// On a narrow terminal the notice wraps, so the size it names stays readable.
TEST(EndToEnd, EnlargeNoticeShowsTheSizeOnANarrowTerminal) {
  E2eFolder folder{"bl-e2e-start-"};
  PtyHarness pty;
  ASSERT_TRUE(start_main_screen(pty, {"/G0"}));
  pty.wait_quiet();
  pty.resize(20, 40);
  ASSERT_TRUE(pty.wait_for_text("Please enlarge")) << pty.screen_text();
  EXPECT_TRUE(pty.wait_for_text("(it is 40 x 20)")) << pty.screen_text();
  pty.resize(25, 80);
  ASSERT_TRUE(pty.wait_for_text("setUp")) << pty.screen_text();
  pty.kill_child(SIGTERM);
  EXPECT_TRUE(pty.wait_exit());
}

// Esc and Enter under the notice would open the exit menu and leave the program.
TEST(EndToEnd, KeysTypedUnderTheEnlargeNoticeAreDropped) {
  E2eFolder folder{"bl-e2e-start-"};
  PtyHarness pty;
  ASSERT_TRUE(start_main_screen(pty, {"/G0"}));
  pty.wait_quiet();
  pty.resize(20, 70);
  ASSERT_TRUE(pty.wait_for_text("Please enlarge the terminal")) << pty.screen_text();
  pty.send("\x1B");
  pty.pump(100);
  pty.send("\r");
  pty.wait_quiet();
  pty.send("x\r");
  pty.wait_quiet();
  pty.resize(30, 100);
  ASSERT_TRUE(pty.wait_for_text("setUp")) << pty.screen_text();
  pty.wait_quiet(300);
  EXPECT_FALSE(pty.exited()) << "a dropped Esc, Enter must not quit";
  EXPECT_EQ(pty.screen_text().find("Return to DOS"), std::string::npos) << pty.screen_text();
  // Keys typed afterwards work as ever.
  pty.send("x");
  EXPECT_TRUE(pty.wait_for_text("Return to DOS")) << pty.screen_text();
  pty.send("\r");
  EXPECT_TRUE(pty.wait_exit());
}
TEST(EndToEnd, HelpAndVersionSayWhenStandardOutputIsFull) {
  for (const char* option : {"--help", "--version"}) {
    const std::string command = std::string(BYTELORE_PATH) + " " + option + " >/dev/full 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << option;
    EXPECT_EQ(WEXITSTATUS(status), 1) << option;
    const std::string fine = std::string(BYTELORE_PATH) + " " + option + " >/dev/null";
    EXPECT_EQ(std::system(fine.c_str()), 0) << option;
  }
}

// Host paths as the shell gives them: relative, with blanks and long names; a directory.
// Names that cannot be read without blocking are refused at once.
TEST(EndToEnd, HostPathArgumentsOpenOrAreRefusedWithoutBlocking) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {{"../x/Quarterly Report.text", "/G0"},
       {"Data Path═►C:", "\\X", "File Name═►QUARTE~1.TEX = Quarterly Report.text", "Size═►7"}},
      {{"../x"}, {"Data Path═►C:", "\\X░"}},
      {{"pipe", "/G0"}, {" Invalid File Name! - C:", "\\PIPE "}},
      {{"/dev/tty", "/G0"}, {" Invalid File Name! - C:\\DEV\\TTY "}},
      {{"/proc/self/fd/0", "/G0"}, {" Invalid File Name! - C:\\"}},
      {{"nothere.bin", "/G0"}, {" Invalid File Name! - nothere.bin "}},
  };
  for (const Case& c : cases) {
    E2eFolder folder{"bl-e2e-start-"};
    folder.add_file("x/Quarterly Report.text", "quarter");
    fs::create_directories(folder.path / "here");
    ASSERT_EQ(mkfifo((folder.path / "here" / "pipe").c_str(), 0666), 0);
    fs::current_path(folder.path / "here");
    PtyHarness pty;
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), BYTELORE_PATH);
    ASSERT_TRUE(pty.start(args));
    for (const std::string& text : c.shown)
      EXPECT_TRUE(pty.wait_for_text(text, 5000)) << c.args.front() << ": " << text << "\n" << pty.screen_text();
    pty.kill_child(SIGTERM);
    ASSERT_TRUE(pty.wait_exit());
  }
}

// A file the user may only read opens (read-only) instead of being refused: it is viewed,
// searched and counted as any other. (What would change it is refused: see the replace
// test on the read-only flag.)
TEST(EndToEnd, ReadOnlyFileIsViewedSearchedAndCounted) {
  E2eFolder folder{"bl-e2e-start-"};
  folder.add_file("ro.txt", "find NEEDLE here");
  ASSERT_EQ(chmod((folder.path / "ro.txt").c_str(), 0444), 0);
  PtyHarness pty;
  ASSERT_TRUE(start_main_screen(pty, {"ro.txt", "/G0", "/SNEEDLE"})) << pty.screen_text();
  pty.wait_quiet();
  pty.send("V");
  ASSERT_TRUE(pty.wait_for_text("find NEEDLE here")) << pty.screen_text();
  pty.wait_quiet();
  pty.send(kF5);
  EXPECT_TRUE(pty.wait_for_text("LAST FOUND AT═►5")) << pty.screen_text();
  pty.wait_quiet();
  pty.send(kF6);
  EXPECT_TRUE(pty.wait_for_text("String \"NEEDLE\" occurs 1 times")) << pty.screen_text();
  pty.send(" ");
  pty.wait_quiet();
  pty.kill_child(SIGTERM);
  ASSERT_TRUE(pty.wait_exit());
  std::ifstream in(folder.path / "ro.txt");
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "find NEEDLE here");
}

TEST(EndToEnd, DeletedStartDirectoryIsReported) {
  E2eFolder folder{"bl-e2e-start-"};
  fs::create_directories(folder.path / "gone");
  fs::current_path(folder.path / "gone");
  fs::remove(folder.path / "gone");
  PtyHarness pty;
  const bool started = pty.start({BYTELORE_PATH, "/G0"});
  fs::current_path(folder.path);
  ASSERT_TRUE(started);
  EXPECT_TRUE(pty.wait_for_text(" Start directory not found - ")) << pty.screen_text();
  EXPECT_TRUE(pty.wait_for_text("/gone")) << pty.screen_text();
  pty.kill_child(SIGTERM);
  ASSERT_TRUE(pty.wait_exit());
}

}  // namespace
}  // namespace bl::test
