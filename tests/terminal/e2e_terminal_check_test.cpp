// The real terminal back end, driven through terminal_check in a pseudo-terminal.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/host/terminal_style.h"
#include "pty_harness.h"

namespace bl::test {
namespace {

Rgb vga(int colour) {
  const uint32_t v = kVgaPalette[static_cast<size_t>(colour)];
  return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

std::string hex2(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X", v);
  return buf;
}

// Terminal rows and columns (0-based) of the check program's tables.
int char_row(int c) { return 2 + c / 32; }
int attr_row(int a) { return 11 + a / 32; }
constexpr int kKeyRow = 20;

struct Check {
  PtyHarness pty;
  int keys = 0;

  bool start(std::vector<std::string> args = {}, PtyHarness::Options options = {}) {
    args.insert(args.begin(), TERMINAL_CHECK_PATH);
    if (!pty.start(args, options) || !pty.wait_for_row(kKeyRow, "KEY #0")) return false;
    pty.wait_quiet(50);  // the whole first screen
    return true;
  }
  // Sends the bytes of one key and waits for its echo; returns "cc ss" or what came.
  std::string key(const std::string& bytes) {
    pty.send(bytes);
    const std::string want = "KEY #" + std::to_string(++keys) + " ";
    if (!pty.wait_for_row(kKeyRow, want, 3000)) return "no echo: " + pty.row_text(kKeyRow);
    return pty.row_text(kKeyRow).substr(want.size());
  }
};

TEST(TerminalCheck, EveryCharacterShowsItsGlyphAndNoControlByteActs) {
  Check check;
  ASSERT_TRUE(check.start());
  PtyHarness& pty = check.pty;
  for (int c = 0; c < 256; ++c) {
    const TermCell cell = pty.cell(char_row(c), c % 32);
    const char32_t want = (c == 0 || c == 0xFF) ? U' ' : cp437_to_unicode(static_cast<uint8_t>(c));
    EXPECT_EQ(static_cast<uint32_t>(cell.ch), static_cast<uint32_t>(want)) << "character " << hex2(c);
    EXPECT_EQ(cell.width, 1) << "character " << hex2(c);
  }
  EXPECT_EQ(pty.row_text(char_row(0x00)), " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
  EXPECT_EQ(pty.row_text(char_row(0xE0)), "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■");
  // Nothing moved the cursor, scrolled, changed a mode or the title, or rang.
  EXPECT_EQ(pty.cursor_row(), kKeyRow);
  EXPECT_EQ(pty.cursor_col(), 7);  // behind "KEY #0"
  EXPECT_TRUE(pty.alt_screen());
  EXPECT_EQ(pty.title(), "");
  EXPECT_EQ(pty.bell_count(), 0);
  EXPECT_EQ(pty.row_text(0).substr(0, 25), "BYTELORE terminal check -");
  for (int row = 0; row < pty.rows(); ++row)
    for (int col = row < 25 ? 80 : 0; col < pty.cols(); ++col)
      ASSERT_EQ(pty.cell(row, col).ch, U' ') << "outside the 80 x 25 screen at " << row << "," << col;
  // The only control bytes on the wire are those of escape sequences and cursor moves.
  for (unsigned char b : pty.output())
    if (b < 0x20 && b != 0x1B && b != '\r' && b != '\n' && b != '\b' && b != '\t')
      ADD_FAILURE() << "control byte " << hex2(b) << " sent to the terminal";
}

TEST(TerminalCheck, AttributesUseTheVgaPalette) {
  for (const bool blink : {false, true}) {
    Check check;
    ASSERT_TRUE(check.start(blink ? std::vector<std::string>{} : std::vector<std::string>{"--no-blink"}));
    for (int a = 0; a < 256; ++a) {
      const TermCell cell = check.pty.cell(attr_row(a), a % 32);
      const int bg = blink ? (a >> 4) & 7 : a >> 4;
      EXPECT_EQ(to_string(cell.fg), to_string(vga(a & 15))) << "attribute " << hex2(a) << " blink " << blink;
      EXPECT_EQ(to_string(cell.bg), to_string(vga(bg))) << "attribute " << hex2(a) << " blink " << blink;
      EXPECT_FALSE(cell.blink) << "attribute " << hex2(a) << ": the terminal's blink is never used";
      EXPECT_FALSE(cell.bold || cell.reverse) << "attribute " << hex2(a);
    }
    EXPECT_NE(check.pty.row_text(21).find("equipment 0020  EGA yes"), std::string::npos);
  }
}

// Where the palette can be changed, the VGA colours go into the 16 system colours, each
// into the slot of its hue (a palette left behind keeps every colour's hue); the rest of
// the palette stays the user's, and colours are sent as the short ANSI codes.
TEST(TerminalCheck, RedefinablePaletteTakesTheSystemColoursOfTheSameHue) {
  Check check;
  ASSERT_TRUE(check.start());  // xterm-256color: 256 colours, initc and oc
  const PtyHarness fresh;
  // black blue green cyan red magenta brown grey, then the bright ones.
  constexpr int kSlot[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc)
    EXPECT_EQ(to_string(check.pty.palette(kSlot[pc])), to_string(vga(pc))) << "VGA colour " << pc;
  for (int i = 16; i < 256; ++i)
    EXPECT_EQ(to_string(check.pty.palette(i)), to_string(fresh.palette(i))) << "palette entry " << i;
  for (const char* code : {"\x1B[38;5;", "\x1B[48;5;"})
    EXPECT_EQ(check.pty.output().find(code), std::string::npos) << "a 256-colour code was sent";
}

TEST(TerminalCheck, DirectColourGetsExactColoursWithoutTouchingThePalette) {
  // A terminfo entry with 24-bit colour numbers (RGB flag), compiled for this test.
  char dir[] = "/tmp/bl-terminfo-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string source = std::string(dir) + "/direct.ti";
  FILE* f = std::fopen(source.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("xterm-direct-check|xterm with direct colour,\n"
             "\tuse=xterm-256color, colors#0x1000000, pairs#0x10000, RGB, ccc@, initc@, oc@,\n"
             "\tsetab=\\E[48;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%dm,\n"
             "\tsetaf=\\E[38;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%dm,\n", f);
  std::fclose(f);
  const std::string tic = "tic -x -o " + std::string(dir) + " " + source + " 2>/dev/null";
  if (std::system(tic.c_str()) != 0) GTEST_SKIP() << "tic is not available";

  Check check;
  PtyHarness::Options options;
  options.term = "xterm-direct-check";
  options.env.push_back(std::string("TERMINFO=") + dir);
  ASSERT_TRUE(check.start({"--no-blink"}, options));
  for (int a = 0; a < 256; ++a) {
    const TermCell cell = check.pty.cell(attr_row(a), a % 32);
    EXPECT_EQ(to_string(cell.fg), to_string(vga(a & 15))) << "attribute " << hex2(a);
    EXPECT_EQ(to_string(cell.bg), to_string(vga(a >> 4))) << "attribute " << hex2(a);
  }
  EXPECT_NE(check.pty.output().find("\x1B[38;2;"), std::string::npos) << "no direct colour sent";
  EXPECT_EQ(check.pty.output().find("\x1B]4;"), std::string::npos) << "palette changed";
  std::system(("rm -rf " + std::string(dir)).c_str());
}

TEST(TerminalCheck, FixedPaletteGetsTheNearestColours) {
  Check check;
  PtyHarness::Options options;
  options.term = "screen-256color";  // 256 colours that cannot be changed
  ASSERT_TRUE(check.start({"--no-blink"}, options));
  for (int a = 0; a < 256; ++a) {
    const TermCell cell = check.pty.cell(attr_row(a), a % 32);
    for (const auto& [got, want] : {std::pair{cell.fg, vga(a & 15)}, std::pair{cell.bg, vga(a >> 4)}}) {
      EXPECT_LE(std::abs(got.r - want.r) + std::abs(got.g - want.g) + std::abs(got.b - want.b), 20)
          << "attribute " << hex2(a) << ": " << to_string(got) << " for " << to_string(want);
    }
  }
}

TEST(TerminalCheck, LocaleWithoutUtf8GetsAsciiLookalikes) {
  Check check;
  PtyHarness::Options options;
  options.env.push_back("LC_ALL=C");
  ASSERT_TRUE(check.start({}, options));
  EXPECT_EQ(check.pty.row_text(char_row(0xC0)), "++++-++++++++-+++++++++++++#####");
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col)
      ASSERT_LT(static_cast<uint32_t>(check.pty.cell(row, col).ch), 0x7Fu) << row << "," << col;
}

TEST(TerminalCheck, AdapterAnswersFollowTheTerminalsColours) {
  struct Case {
    const char* term;
    const char* env;
    const char* status;
  };
  for (const Case& c : {Case{"xterm", "", "equipment 0020  EGA no"},
                        Case{"vt100", "", "equipment 0030  EGA no"},
                        Case{"xterm-256color", "NO_COLOR=1", "equipment 0030  EGA no"}}) {
    Check check;
    PtyHarness::Options options;
    options.term = c.term;
    if (*c.env) options.env.push_back(c.env);
    ASSERT_TRUE(check.start({}, options)) << c.term;
    EXPECT_NE(check.pty.row_text(21).find(c.status), std::string::npos) << c.term << " " << c.env;
  }
}

TEST(TerminalCheck, MonochromeRendersBoldUnderlineAndReverse) {
  Check check;
  PtyHarness::Options options;
  options.env.push_back("NO_COLOR=1");
  ASSERT_TRUE(check.start({}, options));
  struct Want {
    int attr;
    bool bold, underline, reverse;
  };
  for (const Want& w : {Want{0x07, false, false, false}, Want{0x0F, true, false, false},
                        Want{0x70, false, false, true}, Want{0x78, true, false, true},
                        Want{0x01, false, true, false}, Want{0x09, true, true, false}}) {
    const TermCell cell = check.pty.cell(attr_row(w.attr), w.attr % 32);
    EXPECT_EQ(cell.bold, w.bold) << hex2(w.attr);
    EXPECT_EQ(cell.underline, w.underline) << hex2(w.attr);
    EXPECT_EQ(cell.reverse, w.reverse) << hex2(w.attr);
    EXPECT_TRUE(cell.default_fg && cell.default_bg) << hex2(w.attr);
  }
  EXPECT_EQ(check.pty.cell(attr_row(0x00), 0).ch, U' ');  // black on black is not shown
}

TEST(TerminalCheck, XtermKeySequencesArriveAsPcKeys) {
  struct Key {
    const char* name;
    std::string bytes;
    const char* want;
  };
  const std::vector<Key> keys = {
      {"F1", "\x1BOP", "00 3B"},      {"F2", "\x1BOQ", "00 3C"},      {"F3", "\x1BOR", "00 3D"},
      {"F4", "\x1BOS", "00 3E"},      {"F5", "\x1B[15~", "00 3F"},    {"F6", "\x1B[17~", "00 40"},
      {"F7", "\x1B[18~", "00 41"},    {"F8", "\x1B[19~", "00 42"},    {"F9", "\x1B[20~", "00 43"},
      {"F10", "\x1B[21~", "00 44"},   {"Shift+F5", "\x1B[15;2~", "00 58"},
      {"Home", "\x1B[H", "00 47"},    {"Up", "\x1B[A", "00 48"},      {"PgUp", "\x1B[5~", "00 49"},
      {"Left", "\x1B[D", "00 4B"},    {"Right", "\x1B[C", "00 4D"},   {"End", "\x1B[F", "00 4F"},
      {"Down", "\x1B[B", "00 50"},    {"PgDn", "\x1B[6~", "00 51"},   {"Ins", "\x1B[2~", "00 52"},
      {"Del", "\x1B[3~", "00 53"},    {"Ctrl+End", "\x1B[1;5F", "00 75"},
      {"Ctrl+Home", "\x1B[1;5H", "00 77"}, {"Ctrl+Ins", "\x1B[2;5~", "00 92"},
      {"Alt+D", "\x1B" "d", "00 20"}, {"Alt+R", "\x1Br", "00 13"},    {"Alt+X", "\x1Bx", "00 2D"},
      {"Enter", "\r", "0D 00"},       {"Backspace", "\x7F", "08 00"}, {"Tab", "\t", "09 00"},
      {"Ctrl+A", "\x01", "01 00"},    {"Ctrl+Z", "\x1A", "1A 00"},    {"a", "a", "61 00"},
      {"e acute", "\xC3\xA9", "82 00"}, {"Esc", "\x1B", "1B 00"},
  };
  Check check;
  ASSERT_TRUE(check.start());
  for (const Key& k : keys) EXPECT_EQ(check.key(k.bytes), k.want) << k.name;
  // An Esc on its own arrives by itself after the short delay: no next key comes to end
  // it (the deadline is generous; it measures nothing).
  check.pty.send("\x1B");
  EXPECT_TRUE(check.pty.wait_for_row(kKeyRow, "KEY #" + std::to_string(++check.keys) + " 1B 00", 10000));
}

TEST(TerminalCheck, CursorShapesAndQuitRestoresTheTerminal) {
  Check check;
  ASSERT_TRUE(check.start());
  PtyHarness& pty = check.pty;
  EXPECT_TRUE(pty.cursor_visible());
  EXPECT_EQ(pty.cursor_shape(), 2);  // underline (overtype)
  check.key("\x14");                 // Ctrl+T: block (insert)
  pty.wait_quiet(50);
  EXPECT_EQ(pty.cursor_shape(), 1);
  EXPECT_TRUE(pty.cursor_visible());
  check.key("\x14");  // hidden
  pty.wait_quiet(50);
  EXPECT_FALSE(pty.cursor_visible());
  pty.send("q");
  ASSERT_TRUE(pty.wait_exit());
  EXPECT_EQ(pty.exit_code(), 0);
  EXPECT_TRUE(pty.cursor_visible());
  EXPECT_FALSE(pty.alt_screen());
  for (int i = 0; i < 32; ++i)
    EXPECT_EQ(to_string(pty.palette(i)), to_string(PtyHarness().palette(i))) << "palette entry " << i;
}
TEST(TerminalCheck, SmallTerminalShowsANoticeUntilItGrows) {
  PtyHarness pty;
  ASSERT_TRUE(pty.start({TERMINAL_CHECK_PATH}, PtyHarness::Options::sized(20, 60)));
  ASSERT_TRUE(pty.wait_for_row(0, "enlarge the terminal to at least 80 x 24"));
  pty.send("a");  // typed while too small: the user cannot see what it does, so it is dropped
  pty.wait_quiet(100);
  EXPECT_FALSE(pty.exited());
  pty.resize(30, 100);
  ASSERT_TRUE(pty.wait_for_row(kKeyRow, "KEY #0"));
  pty.send("b");
  ASSERT_TRUE(pty.wait_for_row(kKeyRow, "KEY #1 62 00"));
  EXPECT_EQ(pty.row_text(0).substr(0, 25), "BYTELORE terminal check -");
  EXPECT_EQ(pty.cell(char_row(0xC9), 0xC9 % 32).ch, U'╔');
  EXPECT_EQ(pty.screen_text().find("enlarge"), std::string::npos);
  // Shrinking again brings the notice back; growing redraws everything.
  pty.resize(23, 80);
  ASSERT_TRUE(pty.wait_for_row(0, "enlarge"));
  pty.resize(25, 80);
  ASSERT_TRUE(pty.wait_for_row(0, "BYTELORE terminal check -"));
  pty.wait_quiet(50);
  EXPECT_EQ(pty.cell(char_row(0xDB), 0xDB % 32).ch, U'█');
  pty.send("q");
  ASSERT_TRUE(pty.wait_exit());
  EXPECT_EQ(pty.exit_code(), 0);
}

// 24 rows show rows 2-25 of the screen; while a window stands on row 1, rows 1-24, and
// rows 2-25 again once it has gone.
TEST(TerminalCheck, TwentyFourRowsShowRowTwentyFiveUnlessAWindowStandsOnRowOne) {
  PtyHarness pty;
  ASSERT_TRUE(pty.start({TERMINAL_CHECK_PATH}, PtyHarness::Options::sized(24, 80)));
  ASSERT_TRUE(pty.wait_for_row(23, "ROW 25")) << pty.screen_text();
  ASSERT_TRUE(pty.wait_for_row(0, "Characters 00-FF:")) << pty.screen_text();  // rows come in any order
  ASSERT_TRUE(pty.wait_for_row(kKeyRow - 1, "KEY #0")) << pty.screen_text();
  EXPECT_EQ(pty.row_text(0), "Characters 00-FF:");
  EXPECT_EQ(pty.row_text(kKeyRow - 1), "KEY #0");
  pty.send("\x17");  // Ctrl+W: a window on row 1
  ASSERT_TRUE(pty.wait_for_row(0, "BYTELORE terminal check -")) << pty.screen_text();
  EXPECT_TRUE(pty.wait_for_row(kKeyRow, "KEY #1 17 00")) << pty.screen_text();
  EXPECT_TRUE(pty.wait_for_row(kKeyRow + 1, "row 1 1")) << pty.screen_text();
  EXPECT_EQ(pty.row_text(23), "");  // row 24 of the screen, empty here
  pty.send("\x17");
  ASSERT_TRUE(pty.wait_for_row(23, "ROW 25")) << pty.screen_text();
  ASSERT_TRUE(pty.wait_for_row(0, "Characters 00-FF:")) << pty.screen_text();
  EXPECT_EQ(pty.row_text(0), "Characters 00-FF:");
  pty.send("q");
  ASSERT_TRUE(pty.wait_exit());
}

}  // namespace
}  // namespace bl::test
