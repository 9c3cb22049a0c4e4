// The real program in a pseudo-terminal with the terminal's mouse: SGR reports move the
// bar and click, a flood of them loses no typed key, and every exit switches them off.
// And the keyboard macro, recorded and replayed with real Alt sequences.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "e2e_support.h"
#include "pty_harness.h"

namespace bl::test {
namespace {

struct MouseFolder : E2eFolder {
  MouseFolder() { add_file("sample.bin", std::string(1000, 'M')); }
};

std::string sgr(int button, int x, int y, bool press = true) {
  return "\x1B[<" + std::to_string(button) + ";" + std::to_string(x) + ";" + std::to_string(y) +
         (press ? "M" : "m");
}
std::string motion(int x, int y) { return sgr(35, x, y); }

bool start_on_the_bar(PtyHarness& pty, const PtyHarness::Options& options = {}) {
  return start_program(pty, {BYTELORE_PATH, "/Fsample.bin", "/G0"}, "SAMPLE.BIN", options);
}

// The bar's items stand at columns 3 (setUp), 18 (View), 33 (Edit) and 63 (eXit),
// 0-based 2, 17, 32 and 62, of row 1. An item is chosen when it differs from another one
// that looks like eXit, which is never chosen here.
bool bar_on(const PtyHarness& pty, int item_col, int other_col) {
  const Rgb plain = pty.cell(1, 62 + 2).bg;
  return !(pty.cell(1, item_col + 2).bg == plain) && pty.cell(1, other_col + 2).bg == plain;
}

TEST(EndToEndMouse, MotionMovesTheBarAClickChoosesAndQuittingTurnsTheReportsOff) {
  MouseFolder folder;
  PtyHarness pty;
  ASSERT_TRUE(start_on_the_bar(pty)) << pty.screen_text();
  EXPECT_NE(pty.mouse_mode(), 0) << "the terminal was asked to report the mouse";
  EXPECT_EQ(pty.row_text(0).rfind("╒■╡", 0), 0u) << pty.screen_text();
  ASSERT_TRUE(bar_on(pty, 2, 17)) << "setUp chosen at start";

  pty.send(motion(41, 13));  // where the real pointer is
  pty.send(motion(42, 13));  // one cell right
  pty.wait_quiet();
  EXPECT_TRUE(bar_on(pty, 17, 2)) << "the bar moved to View";

  pty.send(sgr(0, 42, 13));
  pty.send(sgr(0, 42, 13, false));
  ASSERT_TRUE(pty.wait_for_text("SEARCH FOR")) << "the click chose View\n" << pty.screen_text();
  pty.wait_quiet();

  pty.send("\x1B[21~");  // F10 ends view mode
  ASSERT_TRUE(pty.wait_for_text("ESC►eXit")) << pty.screen_text();
  pty.send("\x1B");
  ASSERT_TRUE(pty.wait_for_text("Return to DOS")) << pty.screen_text();
  pty.wait_quiet();
  pty.send("\r");
  ASSERT_TRUE(pty.wait_exit()) << pty.screen_text();
  EXPECT_EQ(pty.exit_code(), 0);
  EXPECT_EQ(pty.mouse_mode(), 0) << "the terminal no longer reports the mouse";
  EXPECT_GT(pty.output().rfind("\x1B[?1003l"), pty.output().rfind("\x1B[?1003h"));
}

// Each burst stays below the terminal's input buffer (4 KiB), so that it arrives as the
// terminal sent it, in one piece; the decoder's test splits reports at every byte. The
// reports after the key do not move: on the eXit menu a Left or Right would leave for
// the neighbouring menu.
TEST(EndToEndMouse, AFloodOfReportsLosesNoTypedKey) {
  MouseFolder folder;
  PtyHarness pty;
  ASSERT_TRUE(start_on_the_bar(pty)) << pty.screen_text();
  std::string burst;
  for (int i = 0; i < 250; ++i) burst += motion(41 + i % 3, 13);  // across only: Up and Down would open a menu
  burst += motion(41, 13) + "x";  // eXit, typed among the reports
  for (int i = 0; i < 50; ++i) burst += motion(41, 13);
  ASSERT_LT(burst.size(), 4000u);
  pty.send(burst);
  ASSERT_TRUE(pty.wait_for_text("Return to DOS")) << pty.screen_text();
  pty.wait_quiet();
  pty.send(sgr(0, 99999, 99999) + sgr(0, 99999, 99999, false));  // a click far outside: Enter
  ASSERT_TRUE(pty.wait_exit()) << "the click chose Return to DOS\n" << pty.screen_text();
  EXPECT_EQ(pty.exit_code(), 0);
  EXPECT_EQ(pty.mouse_mode(), 0);
}

TEST(EndToEndMouse, MouseOffInTheEnvironmentMeansNoMouse) {
  MouseFolder folder;
  PtyHarness pty;
  PtyHarness::Options options;
  options.env = {"BYTELORE_MOUSE=0"};
  ASSERT_TRUE(start_on_the_bar(pty, options)) << pty.screen_text();
  EXPECT_EQ(pty.mouse_mode(), 0);
  EXPECT_EQ(pty.row_text(0).rfind("╒═╡", 0), 0u) << pty.screen_text();
  pty.send(motion(41, 13) + motion(60, 13));
  pty.wait_quiet();
  EXPECT_TRUE(bar_on(pty, 2, 17)) << "reports move nothing";
  pty.kill_child(SIGTERM);
  ASSERT_TRUE(pty.wait_exit());
}

TEST(EndToEndMacro, AltDRecordsAltRReplaysAndTheBorderShowsTheState) {
  MouseFolder folder;
  PtyHarness pty;
  ASSERT_TRUE(start_on_the_bar(pty)) << pty.screen_text();
  auto mark = [&] {
    const std::string row = pty.row_text(0);
    return row.substr(row.rfind("╞") + std::string("╞").size());
  };
  pty.send("\x1B" "d");  // Alt+D
  ASSERT_TRUE(pty.wait_for_text("Start DEFINING Keyboard Macro.")) << pty.screen_text();
  EXPECT_EQ(mark(), "MD");
  pty.send(" ");
  pty.wait_quiet();
  pty.send("\x1B[C");  // Right: the bar to View
  pty.wait_quiet();
  ASSERT_TRUE(bar_on(pty, 17, 2)) << pty.screen_text();
  pty.send("\x1B" "d");
  ASSERT_TRUE(pty.wait_for_text("Press [ALT]+[R] to Run Macro.")) << pty.screen_text();
  pty.send(" ");
  pty.wait_quiet();
  EXPECT_EQ(mark(), "M√");
  pty.send("\x1B" "r");  // Alt+R: Right again, to Edit
  pty.wait_quiet();
  EXPECT_TRUE(bar_on(pty, 32, 17)) << pty.screen_text();
  EXPECT_EQ(mark(), "M√");
  pty.kill_child(SIGTERM);
  ASSERT_TRUE(pty.wait_exit());
}

}  // namespace
}  // namespace bl::test
