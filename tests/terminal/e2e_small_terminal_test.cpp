// Terminals of 80 x 24, the default of most terminal emulators: every screen of the
// program on the real binary in a pseudo-terminal, against the same screen on 80 x 25.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"
#include "pty_harness.h"

namespace bl::test {
namespace {


// One screen of the program: the keys that lead there from the main menu bar.
struct Screen {
  const char* name;
  std::vector<std::string> keys;
};

// The program on DATA.BIN (no logo animation, so that screens compare), after the keys.
struct ProgramRun {
  explicit ProgramRun(E2eFolder& f) : folder(f) {}
  E2eFolder& folder;
  PtyHarness pty;
  // The help file stands beside the program under test: no notice comes first.
  bool start(int rows, const std::vector<std::string>& keys) {
    if (!pty.start({BYTELORE_PATH, "DATA.BIN", "/G0", "/Szzz"}, PtyHarness::Options::sized(rows, 80)) ||
        !pty.wait_for_text("eXit"))
      return false;
    pty.wait_quiet();
    for (const std::string& k : keys) {
      pty.send(k);
      pty.wait_quiet();
    }
    return true;
  }
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (int r = 0; r < pty.rows(); ++r) out.push_back(pty.row_text(r));
    return out;
  }
  ~ProgramRun() {
    pty.kill_child(SIGTERM);
    pty.wait_exit();
  }
};

// 80 x 24 shows rows 2-25 of the screen: every window whole, the key-help line on the
// terminal's last row. Only the main window's top border (title and clock) is left off.
TEST(EndToEndSmallTerminal, EveryScreenIsWholeOnTwentyFourRows) {
  E2eFolder folder{"bs"};  // an 8.3 name: no alias that could differ between runs
  folder.add_file("DATA.BIN", std::string(1000, 'q'));
  const Screen screens[] = {
      {"main screen", {}},
      {"setUp pull-down", {"u"}},
      {"Edit pull-down", {"e"}},
      {"Print pull-down", {"p"}},
      {"eXit pull-down", {"x"}},
      {"view", {"v"}},
      {"edit mode", {"e", "f"}},
      {"search dialog", {"v", kF4}},
      {"message box", {"v", kF5}},  // zzz is not found
      {"help", {kF1}},
      {"pick list", {"u", "f"}},
      {"print range", {"p", "s"}},
  };
  for (const Screen& s : screens) {
    ProgramRun full{folder}, short_one{folder};
    ASSERT_TRUE(full.start(25, s.keys)) << s.name;
    ASSERT_TRUE(short_one.start(24, s.keys)) << s.name << "\n" << short_one.pty.screen_text();
    const std::vector<std::string> whole = full.rows(), shown = short_one.rows();
    ASSERT_EQ(shown.size(), 24u);
    for (int r = 0; r < 24; ++r)
      EXPECT_EQ(shown[static_cast<size_t>(r)], whole[static_cast<size_t>(r + 1)])
          << s.name << ", screen row " << r + 2 << "\n" << short_one.pty.screen_text();
    EXPECT_EQ(shown[23].rfind("F1", 0), 0u) << s.name << ": the key-help line is the last row";
  }
}

// A resize with a dialog open: the dialog stays, whole, and the top border comes back.
TEST(EndToEndSmallTerminal, ResizeWithADialogOpen) {
  E2eFolder folder{"bs"};  // an 8.3 name: no alias that could differ between runs
  folder.add_file("DATA.BIN", std::string(1000, 'q'));
  ProgramRun run{folder};
  ASSERT_TRUE(run.start(25, {"v", kF4}));
  const std::vector<std::string> before = run.rows();
  ASSERT_NE(before[0].find("╒"), std::string::npos) << run.pty.screen_text();

  run.pty.resize(24, 80);
  ASSERT_TRUE(run.pty.wait_for_row(0, before[1], 5000)) << run.pty.screen_text();
  run.pty.wait_quiet();
  std::vector<std::string> now = run.rows();
  for (int r = 0; r < 24; ++r)
    EXPECT_EQ(now[static_cast<size_t>(r)], before[static_cast<size_t>(r + 1)]) << "row " << r + 2;

  run.pty.resize(25, 80);
  ASSERT_TRUE(run.pty.wait_for_row(0, before[0].substr(0, 20), 5000)) << run.pty.screen_text();
  run.pty.wait_quiet();
  now = run.rows();
  for (int r = 1; r < 25; ++r) EXPECT_EQ(now[static_cast<size_t>(r)], before[static_cast<size_t>(r)]) << "row " << r + 1;
  // The dialog still takes keys: F10 closes it and view mode's key-help line is back.
  run.pty.send(kF10);
  EXPECT_TRUE(run.pty.wait_for_row(24, "F1►Help│F3►GoTo")) << run.pty.screen_text();
}

// Smaller than 80 x 24 still asks for a larger terminal.
TEST(EndToEndSmallTerminal, TwentyThreeRowsShowTheNotice) {
  E2eFolder folder{"bs"};  // an 8.3 name: no alias that could differ between runs
  PtyHarness pty;
  ASSERT_TRUE(pty.start({BYTELORE_PATH, "/G0"}, PtyHarness::Options::sized(23, 80)));
  EXPECT_TRUE(pty.wait_for_text("Please enlarge the terminal to at least 80 x 24 (it is 80 x 23)")) << pty.screen_text();
  pty.resize(24, 80);
  EXPECT_TRUE(pty.wait_for_text("setUp")) << pty.screen_text();
  pty.kill_child(SIGTERM);
  EXPECT_TRUE(pty.wait_exit());
}

}  // namespace
}  // namespace bl::test
