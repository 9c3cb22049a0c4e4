// The real program in a pseudo-terminal: a screen built up by many small updates (rows
// scrolled, single cells changed) is the same, cell for cell and colour for colour, as
// the screen drawn afresh when the program is made to draw everything again (SIGCONT).
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "pty_harness.h"

namespace bl::test {
namespace {


std::string random_bytes(int n) {
  std::mt19937 rng(11);
  std::string data;
  for (int i = 0; i < n; ++i) data += static_cast<char>(rng());
  return data;
}

struct Screen {
  std::vector<TermCell> cells;
  int cursor_row = 0, cursor_col = 0;
  bool cursor_visible = false;
};

Screen snapshot(const PtyHarness& pty) {
  Screen s;
  for (int r = 0; r < pty.rows(); ++r)
    for (int c = 0; c < pty.cols(); ++c) s.cells.push_back(pty.cell(r, c));
  s.cursor_row = pty.cursor_row();
  s.cursor_col = pty.cursor_col();
  s.cursor_visible = pty.cursor_visible();
  return s;
}

// The cells that differ, as "row,col: text fg/bg" pairs; empty when none.
std::string differences(const Screen& a, const Screen& b, int cols) {
  std::string out;
  int shown = 0;
  for (size_t i = 0; i < a.cells.size() && shown < 10; ++i) {
    const TermCell &x = a.cells[i], &y = b.cells[i];
    // The clock on the top row may have gone on meanwhile.
    const auto digit = [](const TermCell& t) { return t.ch >= U'0' && t.ch <= U'9'; };
    if (i < static_cast<size_t>(cols) && digit(x) && digit(y) && x.fg == y.fg && x.bg == y.bg) continue;
    if (x.text == y.text && x.fg == y.fg && x.bg == y.bg && x.default_fg == y.default_fg &&
        x.default_bg == y.default_bg && x.bold == y.bold && x.underline == y.underline && x.reverse == y.reverse)
      continue;
    out += std::to_string(i / static_cast<size_t>(cols)) + "," + std::to_string(i % static_cast<size_t>(cols)) +
           ": '" + x.text + "' " + to_string(x.fg) + "/" + to_string(x.bg) + (x.bold ? " bold" : "") +
           (x.reverse ? " reverse" : "") + " against '" + y.text + "' " + to_string(y.fg) + "/" + to_string(y.bg) +
           (y.bold ? " bold" : "") + (y.reverse ? " reverse" : "") + "\n";
    ++shown;
  }
  if (a.cursor_visible != b.cursor_visible ||
      (a.cursor_visible && (a.cursor_row != b.cursor_row || a.cursor_col != b.cursor_col)))
    out += "cursor " + std::to_string(a.cursor_row) + "," + std::to_string(a.cursor_col) + " against " +
           std::to_string(b.cursor_row) + "," + std::to_string(b.cursor_col) + "\n";
  return out;
}

// The screen as it is, then as the program draws it in full after SIGCONT: the same.
void expect_same_as_full_redraw(PtyHarness& pty) {
  pty.wait_quiet();
  const Screen updated = snapshot(pty);
  const size_t before = pty.output().size();
  pty.kill_child(SIGCONT);
  // A full redraw sends at least a byte for each cell of the 80 x 24 shown.
  ASSERT_TRUE(pty.wait_until([&] { return pty.output().size() >= before + 80 * 24; })) << pty.screen_text();
  pty.wait_quiet();
  const Screen redrawn = snapshot(pty);
  EXPECT_EQ(differences(updated, redrawn, pty.cols()), "") << pty.screen_text();
}

// The terminals: exactly as large as the screen and larger (blank beyond); 8 colours
// with bold for intensity; monochrome attributes; a terminal that erases without the
// background colour.
struct Terminal {
  int rows, cols;
  const char* term;
  const char* env;
  std::string name() const { return std::string(term) + " " + env + " " + std::to_string(cols) + " x " + std::to_string(rows); }
  PtyHarness::Options options() const {
    PtyHarness::Options o = PtyHarness::Options::sized(rows, cols);
    o.term = term;
    if (env[0] != '\0') o.env.push_back(env);
    return o;
  }
};
const Terminal kTerminals[] = {{25, 80, "xterm-256color", ""},
                               {30, 100, "xterm-256color", ""},
                               {25, 80, "xterm", ""},
                               {25, 80, "xterm-256color", "NO_COLOR=1"},
                               {25, 80, "screen-256color", ""}};

TEST(EndToEndRedraw, ScrollingTheViewGivesTheScreenAFullRedrawGives) {
  for (const Terminal& terminal : kTerminals) {
    SCOPED_TRACE(terminal.name());
    E2eFolder folder;
    folder.add_file("sample.bin", random_bytes(20000));
    PtyHarness pty;
    ASSERT_TRUE(start_program(pty, {BYTELORE_PATH, "/Fsample.bin", "/G0"}, "SAMPLE.BIN",
                              terminal.options()))
        << pty.screen_text();
    pty.send("V");
    ASSERT_TRUE(pty.wait_for_text("SEARCH FOR")) << pty.screen_text();
    pty.wait_quiet();
    // One key at a time (one scroll each), then keys typed ahead (several lines at once).
    for (int i = 1; i <= 12; ++i) {
      pty.send(kDown);
      ASSERT_TRUE(pty.wait_for_row(3, "││" + std::string(7 - std::to_string(16 * i).size(), ' ') +
                                          std::to_string(16 * i) + " │"))
          << pty.screen_text();
    }
    expect_same_as_full_redraw(pty);
    for (int i = 0; i < 3; ++i) pty.send(kUp);
    ASSERT_TRUE(pty.wait_for_row(3, "││    144 │")) << pty.screen_text();
    expect_same_as_full_redraw(pty);
    pty.send(std::string(kDown) + kDown + kDown + kDown + kPgDn + kDown);
    ASSERT_TRUE(pty.wait_until([&] { return pty.row_text(3).rfind("││    144 │", 0) != 0; })) << pty.screen_text();
    expect_same_as_full_redraw(pty);
    pty.kill_child(SIGTERM);
    ASSERT_TRUE(pty.wait_exit()) << pty.screen_text();
  }
}

TEST(EndToEndRedraw, TypingInEditModeGivesTheScreenAFullRedrawGives) {
  for (const Terminal& terminal : kTerminals) {
    SCOPED_TRACE(terminal.name());
    E2eFolder folder;
    folder.add_file("sample.bin", random_bytes(4000));
    PtyHarness pty;
    ASSERT_TRUE(start_program(pty, {BYTELORE_PATH, "/Fsample.bin", "/G0", "/HY"}, "SAMPLE.BIN",
                              terminal.options()))
        << pty.screen_text();
    pty.send("E");
    ASSERT_TRUE(pty.wait_for_text("edit File")) << pty.screen_text();
    pty.send("F");
    ASSERT_TRUE(pty.wait_for_text("F2►Hx/AS")) << pty.screen_text();
    pty.wait_quiet();
    // Digits one at a time over a line's end, then typed ahead, then the cursor moved.
    const std::string digits = "0123456789abcdef";
    for (int i = 0; i < 36; ++i) {
      pty.send(std::string(1, digits[static_cast<size_t>(i * 5 % 16)]));
      pty.wait_quiet(40);
    }
    expect_same_as_full_redraw(pty);
    pty.send("fedcba9876543210" + std::string(kRight) + kRight + kDown + "77");
    expect_same_as_full_redraw(pty);
    pty.kill_child(SIGTERM);
    pty.wait_exit();
  }
}

}  // namespace
}  // namespace bl::test
