// The real program in a pseudo-terminal with input that used to freeze it or fire by
// itself: mouse options given alone, a button held with no release, the wheel, and a
// key typed while a replayed macro runs a listing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "e2e_support.h"
#include "pty_harness.h"

namespace bl::test {
namespace {

struct InputFolder : E2eFolder {
  InputFolder() { add_file("sample.bin", std::string(1000, 'M')); }
};

std::string sgr(int button, int x, int y, bool press = true) {
  return "\x1B[<" + std::to_string(button) + ";" + std::to_string(x) + ";" + std::to_string(y) +
         (press ? "M" : "m");
}

bool start_on_the_bar(PtyHarness& pty, std::vector<std::string> options = {},
                      const PtyHarness::Options& terminal = {}) {
  std::vector<std::string> argv = {BYTELORE_PATH, "/Fsample.bin", "/G0"};
  argv.insert(argv.end(), options.begin(), options.end());
  return start_program(pty, argv, "SAMPLE.BIN", terminal);
}

// The bar's items stand at 0-based columns 2 (setUp), 17 (View), 32 (Edit), 47 (Print)
// and 62 (eXit) of row 1 (the terminal's row 0 is the screen's row 1). The item at
// item_col is chosen when its colour differs from the item at plain_col.
bool bar_on(const PtyHarness& pty, int item_col, int plain_col) {
  return !(pty.cell(1, item_col + 2).bg == pty.cell(1, plain_col + 2).bg);
}

// Waits, pumping the terminal and running between, until done() holds.
bool wait_until(PtyHarness& pty, const std::function<bool()>& done, const std::function<void()>& between,
                int timeout_ms = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    between();
    pty.pump(20);
  }
  return done();
}

// A mouse option alone keeps the others at their defaults: nothing is pressed by itself
// (the screen stays quiet on the bar), and the buttons still give their keys.
TEST(EndToEndInput, EachMouseOptionAloneLeavesNoButtonPressedByItself) {
  for (const std::string option : {"/MX128", "/ML0", "/ML3", "/M1-59", "/MY1"}) {
    SCOPED_TRACE(option);
    InputFolder folder;
    PtyHarness pty;
    ASSERT_TRUE(start_on_the_bar(pty, {option})) << pty.screen_text();
    pty.wait_quiet(300);
    EXPECT_TRUE(bar_on(pty, 2, 17)) << "still on setUp, nothing chosen\n" << pty.screen_text();
    EXPECT_EQ(pty.screen_text().find("select File"), std::string::npos) << pty.screen_text();
    pty.send("\x1B[C");  // Right: typed keys act
    ASSERT_TRUE(pty.wait_for_text("SAMPLE.BIN"));
    pty.wait_quiet();
    EXPECT_TRUE(bar_on(pty, 17, 2)) << pty.screen_text();
    pty.send(sgr(2, 41, 13) + sgr(2, 41, 13, false));  // the right button: Esc opens eXit
    EXPECT_TRUE(pty.wait_for_text("Return to DOS")) << pty.screen_text();
    pty.kill_child(SIGTERM);
    ASSERT_TRUE(pty.wait_exit());
  }
}

// A press whose release never comes: the click is given after half a second, the clock
// goes on and typed keys act while the button is still down; the late release gives
// nothing.
TEST(EndToEndInput, AHeldButtonBlocksNeitherKeysNorTheClock) {
  InputFolder folder;
  PtyHarness pty;
  ASSERT_TRUE(start_on_the_bar(pty)) << pty.screen_text();
  const std::string top = pty.row_text(0);
  pty.send(sgr(0, 41, 13));  // left button down on setUp
  ASSERT_TRUE(pty.wait_for_text("select File")) << "the press gave Enter\n" << pty.screen_text();
  ASSERT_TRUE(wait_until(pty, [&] { return pty.row_text(0) != top; }, [] {}, 3000))
      << "the clock goes on while the button is held";
  pty.send("\x1B");  // Esc: the setUp menu closes, the button still held
  ASSERT_TRUE(wait_until(pty, [&] { return pty.screen_text().find("select File") == std::string::npos; }, [] {}))
      << pty.screen_text();
  pty.send("\x1B[C");  // Right, still held
  ASSERT_TRUE(wait_until(pty, [&] { return bar_on(pty, 17, 2); }, [] {})) << pty.screen_text();
  pty.send(sgr(0, 41, 13, false));
  pty.wait_quiet(300);
  EXPECT_TRUE(bar_on(pty, 17, 2)) << "the release chose nothing\n" << pty.screen_text();
  EXPECT_EQ(pty.screen_text().find("SEARCH FOR"), std::string::npos) << pty.screen_text();
  pty.kill_child(SIGTERM);
  ASSERT_TRUE(pty.wait_exit());
}

// Bad reports give no key by themselves: releases without a press, absurd values. A
// flood of 100,000 reports with the button held gives its one click, once; the program
// keeps up and the late release gives nothing.
TEST(EndToEndInput, BadReportsAndAFloodWithAButtonHeldGiveNoKeyByThemselves) {
  InputFolder folder;
  PtyHarness pty;
  ASSERT_TRUE(start_on_the_bar(pty)) << pty.screen_text();
  pty.send(sgr(0, 41, 13, false) + sgr(2, 41, 13, false) + sgr(1, 41, 13, false) + "\x1B[<3;41;13M" +
           "\x1B[<35;99999;99999M\x1B[<35;41;13M\x1B[<-5;1;1M\x1B[<999999999999;41;13M\x1B[<35;41;13M");
  pty.wait_quiet(300);
  EXPECT_TRUE(bar_on(pty, 2, 17)) << pty.screen_text();
  EXPECT_EQ(pty.screen_text().find("select File"), std::string::npos) << pty.screen_text();

  pty.send(sgr(0, 41, 13));
  std::string burst;
  for (int i = 0; i < 100000; ++i) {
    burst += sgr(32, 41, 13);
    if (burst.size() > 3900) {
      pty.send(burst);
      burst.clear();
    }
  }
  pty.send(burst);
  ASSERT_TRUE(pty.wait_for_text("select File")) << "the held press gave Enter\n" << pty.screen_text();
  pty.wait_quiet(300);
  auto below_the_clock = [&] { return pty.screen_text().substr(pty.screen_text().find('\n')); };
  const std::string menu = below_the_clock();
  pty.send(sgr(0, 41, 13, false));
  pty.wait_quiet(300);
  EXPECT_EQ(below_the_clock(), menu) << "the release gave nothing";
  pty.send("\x1B");  // the setUp menu closes: one Enter opened it, none went further
  ASSERT_TRUE(wait_until(pty, [&] { return pty.screen_text().find("select File") == std::string::npos; }, [] {}))
      << pty.screen_text();
  EXPECT_TRUE(bar_on(pty, 2, 17)) << pty.screen_text();
  pty.kill_child(SIGTERM);
  ASSERT_TRUE(pty.wait_exit());
}

// A notch of the wheel is one line in view mode: down three, up one.
TEST(EndToEndInput, AWheelNotchIsOneUpOrDownKey) {
  InputFolder folder;
  PtyHarness pty;
  ASSERT_TRUE(start_on_the_bar(pty)) << pty.screen_text();
  pty.send("V");
  ASSERT_TRUE(pty.wait_for_text("SEARCH FOR")) << pty.screen_text();
  ASSERT_EQ(pty.row_text(3).rfind("││      0 │", 0), 0u) << pty.screen_text();
  pty.send(sgr(65, 41, 13) + sgr(65, 41, 13) + sgr(65, 41, 13));
  EXPECT_TRUE(pty.wait_for_row(3, "││     48 │")) << pty.screen_text();
  pty.send(sgr(64, 41, 13));
  EXPECT_TRUE(pty.wait_for_row(3, "││     32 │")) << pty.screen_text();
  pty.kill_child(SIGTERM);
  ASSERT_TRUE(pty.wait_exit());
}

// A macro prints a listing to LPT1, here a fifo the test drains, answers "Printing
// Complete" and leaves the Print menu. Replayed, with a key typed while the listing
// waits on the full fifo, the listing reads that key from the keyboard, not the rest of
// the macro: the replay runs to its end.
TEST(EndToEndInput, AKeyTypedDuringAReplayedListingLeavesTheReplayWhole) {
  InputFolder folder;
  folder.add_file("sample.bin", std::string(64 * 1024, 'M'));  // a listing far beyond the fifo's buffer
  const std::string fifo = (folder.path / "lpt").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  size_t drained = 0;
  auto drain = [&] {
    char buf[65536];
    for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;) drained += static_cast<size_t>(n);
  };
  auto waiting_in_fifo = [&] {
    int n = 0;
    return ::ioctl(reader, FIONREAD, &n) == 0 ? n : 0;
  };
  PtyHarness pty;
  PtyHarness::Options terminal;
  terminal.env = {"BYTELORE_LPT1=" + fifo};
  ASSERT_TRUE(start_on_the_bar(pty, {"/T0"}, terminal)) << pty.screen_text();
  auto shows = [&pty](const std::string& text) { return pty.screen_text().find(text) != std::string::npos; };
  auto on_the_bar = [&] {
    return !shows("Printing Complete") && !shows("Print full file") && !shows("Return to DOS");
  };

  // Recorded: P P (the listing), a blank for "Printing Complete", Esc Esc: the Print menu
  // and the eXit menu it gives way to close, the bar stays.
  pty.send("\x1B" "d");  // Alt+D
  ASSERT_TRUE(pty.wait_for_text("Start DEFINING Keyboard Macro.")) << pty.screen_text();
  pty.send(" ");
  pty.wait_quiet();
  pty.send("P");
  ASSERT_TRUE(pty.wait_for_text("Print full file")) << pty.screen_text();
  pty.send("P");
  ASSERT_TRUE(wait_until(pty, [&] { return shows("Printing Complete"); }, drain)) << pty.screen_text();
  pty.send(" ");
  pty.send("\x1B");
  ASSERT_TRUE(pty.wait_for_text("Return to DOS")) << pty.screen_text();
  pty.send("\x1B");
  ASSERT_TRUE(wait_until(pty, on_the_bar, [] {})) << pty.screen_text();
  pty.send("\x1B" "d");
  ASSERT_TRUE(pty.wait_for_text("Press [ALT]+[R] to Run Macro.")) << pty.screen_text();
  pty.send(" ");
  ASSERT_TRUE(wait_until(pty, [&] { return !shows("Run Macro"); }, [] {})) << pty.screen_text();
  pty.wait_quiet();
  drain();
  const size_t listing = drained;
  drained = 0;

  pty.send("\x1B" "r");  // Alt+R
  // The listing fills the fifo and waits on it; then a key is typed. The listing looks
  // for keys at most every 40 ms, and once drained its rest may take less than that: it
  // is held on the full fifo until the key waits in its terminal (unless it has taken the
  // key already) and well over 40 ms have gone by, so that its first look after the wait
  // finds the key.
  ASSERT_TRUE(wait_until(pty, [&] { return waiting_in_fifo() >= 60000; }, [] {})) << pty.screen_text();
  const auto full = std::chrono::steady_clock::now();
  pty.send("x");
  wait_until(
      pty,
      [&] {
        return pty.unread_input() > 0 && std::chrono::steady_clock::now() - full > std::chrono::milliseconds(300);
      },
      [] {}, 5000);
  ASSERT_TRUE(wait_until(pty, [&] { return drained == listing && on_the_bar() && pty.row_text(0).find("M√") != std::string::npos; },
                         drain))
      << "the replay ran to its end, drained " << drained << " of " << listing << "\n" << pty.screen_text();
  pty.wait_quiet(300);
  drain();
  EXPECT_EQ(drained, listing);
  EXPECT_TRUE(on_the_bar()) << "the x was read by the listing\n" << pty.screen_text();
  pty.kill_child(SIGTERM);
  ASSERT_TRUE(pty.wait_exit());
  ::close(reader);
}

}  // namespace
}  // namespace bl::test
