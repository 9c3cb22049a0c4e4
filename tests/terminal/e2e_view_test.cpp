// The real program in a pseudo-terminal: View on a sample file, paging, go-to, setting a
// search string, the highlighted match and the count's message.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "e2e_support.h"
#include "pty_harness.h"

namespace bl::test {
namespace {

// A sample of random bytes with NEEDLE at 2000 and 3100.
std::string sample_data() {
  std::mt19937 rng(5);
  std::string data;
  for (int i = 0; i < 4000; ++i) data += static_cast<char>(rng());
  data.replace(2000, 6, "NEEDLE");
  data.replace(3100, 6, "NEEDLE");
  return data;
}


TEST(EndToEnd, ViewPageGoToSearchAndCount) {
  E2eFolder folder;
  folder.add_file("sample.bin", sample_data());
  PtyHarness pty;
  ASSERT_TRUE(start_program(pty, {BYTELORE_PATH, "/Fsample.bin", "/G0"}, "SAMPLE.BIN")) << pty.screen_text();

  pty.send("V");
  ASSERT_TRUE(pty.wait_for_text("SEARCH FOR")) << pty.screen_text();
  pty.wait_quiet();
  EXPECT_EQ(pty.row_text(3).rfind("││      0 │", 0), 0u) << pty.screen_text();
  EXPECT_NE(pty.row_text(24).find("F3►GoTo"), std::string::npos) << pty.screen_text();

  pty.send(kPgDn);
  ASSERT_TRUE(pty.wait_for_row(3, "││    320 │")) << pty.screen_text();
  pty.wait_quiet();

  pty.send(kF3);
  pty.wait_quiet();
  pty.send("\x1B[1;5F");  // Ctrl+End clears the field
  pty.send("3000\r");
  ASSERT_TRUE(pty.wait_for_row(3, "││   3000 │")) << pty.screen_text();

  pty.send(kF4);
  ASSERT_TRUE(pty.wait_for_text("Setup Search Text String")) << pty.screen_text();
  pty.wait_quiet();
  pty.send("\x1B[1;5F");
  pty.send("NEEDLE");
  ASSERT_TRUE(pty.wait_for_text("4E 45 45 44 4C 45")) << pty.screen_text();
  pty.send(kF10);
  ASSERT_TRUE(pty.wait_for_text("SEARCH FOR═►NEEDLE")) << pty.screen_text();

  // The dialog reset the last match; the search finds the one at 2000 and shows it.
  pty.send(kF5);
  ASSERT_TRUE(pty.wait_for_text("LAST FOUND AT═►2000")) << pty.screen_text();
  pty.wait_quiet();
  const int row = 3 + (2000 - 2000 / 16 * 16) / 16;  // the match's line is the page's first
  EXPECT_NE(pty.row_text(row).find("NEEDLE"), std::string::npos) << pty.screen_text();
  const TermCell plain = pty.cell(row, 11 + 3 * 15);
  const TermCell marked = pty.cell(row, 11 + 3 * 0);
  EXPECT_EQ(marked.text, "4");
  EXPECT_FALSE(marked.bg == plain.bg && marked.fg == plain.fg) << "the match is highlighted";

  pty.send(kF6);
  ASSERT_TRUE(pty.wait_for_text("String \"NEEDLE\" occurs 2 times")) << pty.screen_text();
  pty.send(" ");
  pty.wait_quiet();
  EXPECT_EQ(pty.row_text(3).rfind("││      0 │", 0), 0u) << pty.screen_text();  // the count leaves the page at 0

  pty.send(kF10);
  ASSERT_TRUE(pty.wait_for_text("ESC►eXit")) << pty.screen_text();  // the main menu bar again
  pty.send("X");
  ASSERT_TRUE(pty.wait_for_text("Return to DOS")) << pty.screen_text();
  pty.send("\r");
  ASSERT_TRUE(pty.wait_exit()) << pty.screen_text();
  EXPECT_EQ(pty.exit_code(), 0);
  EXPECT_FALSE(pty.alt_screen());
}

// A count and a search over a file far too large to pass in a moment (64 GiB, sparse):
// their progress shows in the ACTION box, Esc Esc stops each; the count says how far it
// got, the stopped search leaves the page and the last match as they were.
TEST(EndToEnd, LongCountAndSearchShowProgressAndStopAtEscEsc) {
  E2eFolder folder;
  folder.add_file("big.bin", "");
  std::filesystem::resize_file(folder.path / "big.bin", int64_t{64} << 30);
  PtyHarness pty;
  PtyHarness::Options options;
  options.env = {"HOME=" + folder.path.string(), "XDG_STATE_HOME=" + folder.path.string()};
  // At the lowest priority: the passes keep a core busy for seconds, and the tests that
  // run beside this one time their keys.
  ASSERT_TRUE(start_program(pty, {"/usr/bin/nice", "-n", "19", BYTELORE_PATH, "/Fbig.bin", "/SQZX"}, "BIG.BIN",
                            options))
      << pty.screen_text();
  pty.send("V");
  ASSERT_TRUE(pty.wait_for_text("SEARCH FOR═►QZX")) << pty.screen_text();
  pty.wait_quiet();

  pty.send(kF6);
  ASSERT_TRUE(pty.wait_for_text("ACTION")) << pty.screen_text();
  ASSERT_TRUE(pty.wait_for_text("%")) << pty.screen_text();
  EXPECT_NE(pty.screen_text().find("│ Count "), std::string::npos) << pty.screen_text();
  pty.send("\x1B");
  ASSERT_TRUE(pty.wait_for_text("Press ESCAPE again to cancel this operation.")) << pty.screen_text();
  pty.send("\x1B");
  ASSERT_TRUE(pty.wait_for_text("Count stopped at offset ")) << pty.screen_text();
  EXPECT_NE(pty.screen_text().find("String \"QZX\" occurs 0 times before it."), std::string::npos)
      << pty.screen_text();
  pty.send(" ");
  ASSERT_TRUE(pty.wait_for_row(3, "││      0 │")) << pty.screen_text();
  pty.wait_quiet();

  pty.send(kF5);
  ASSERT_TRUE(pty.wait_for_text("│ Search ")) << pty.screen_text();
  pty.send("\x1B");
  ASSERT_TRUE(pty.wait_for_text("Press ESCAPE again to cancel this operation.")) << pty.screen_text();
  pty.send("\x1B");
  ASSERT_TRUE(pty.wait_for_text("F5►Srch")) << pty.screen_text();  // the view's keys again
  pty.wait_quiet();
  const std::string screen = pty.screen_text();
  EXPECT_EQ(screen.find("ACTION"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("not found"), std::string::npos) << screen;
  EXPECT_EQ(pty.row_text(3).rfind("││      0 │", 0), 0u) << screen;
  EXPECT_NE(screen.find("LAST FOUND AT═►         "), std::string::npos) << screen;
}

}  // namespace
}  // namespace bl::test
