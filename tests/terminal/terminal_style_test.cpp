// Attribute bytes to terminal styles where the terminal has fewer colours than a VGA.
#include "platform/host/terminal_style.h"

#include <gtest/gtest.h>

namespace bl {
namespace {

TEST(TerminalStyle, AnsiColoursSwapRedAndBlueAndShowIntensity) {
  struct Case {
    uint8_t attr;
    ColourDepth depth;
    bool blink;
    CellStyle want;
  };
  const Case cases[] = {
      // PC 1 blue on 4 red -> ANSI 4 blue on 1 red.
      {0x41, ColourDepth::ansi16, true, {4, 1, false, false, false, false}},
      // Brown (6) is ANSI yellow (3); light cyan (11) is ANSI 14.
      {0x6B, ColourDepth::ansi16, true, {14, 3, false, false, false, false}},
      // Bit 7 never blinks: a bright background while blinking is off, else dropped.
      {0x9E, ColourDepth::ansi16, true, {11, 4, false, false, false, false}},
      {0x9E, ColourDepth::ansi16, false, {11, 12, false, false, false, false}},
      {0x9E, ColourDepth::palette256, false, {nearest_xterm_colour(0xFFFF55), nearest_xterm_colour(0x5555FF), false, false, false, false}},
      // Eight colours: intensity becomes bold, a bright background cannot be shown.
      {0x1E, ColourDepth::ansi8, true, {3, 4, true, false, false, false}},
      {0x9E, ColourDepth::ansi8, false, {3, 4, true, false, false, false}},
      {0x9E, ColourDepth::ansi8, true, {3, 4, true, false, false, false}},
      // Exact VGA colours: as RGB, or in the system colours of their hues (set to VGA RGB).
      {0x6E, ColourDepth::direct, true, {0xFFFF55, 0xAA5500, false, false, false, false}},
      {0x6E, ColourDepth::redefinable, true, {11, 3, false, false, false, false}},
      {0x9C, ColourDepth::redefinable, false, {9, 12, false, false, false, false}},
      // Monochrome.
      {0x87, ColourDepth::monochrome, true, {-1, -1, false, false, false, false}},
      {0x00, ColourDepth::monochrome, true, {-1, -1, false, false, false, true}},
  };
  for (const Case& c : cases) {
    const CellStyle got = cell_style(c.attr, c.depth, c.blink);
    EXPECT_EQ(got, c.want) << "attribute " << int(c.attr) << " depth " << int(c.depth)
                           << " blink " << c.blink << ": got fg " << got.fg << " bg " << got.bg
                           << " bold " << got.bold;
  }
}

TEST(TerminalStyle, NearestPaletteEntry) {
  EXPECT_EQ(nearest_xterm_colour(0xAA5500), 130);  // #AF5F00
  EXPECT_EQ(nearest_xterm_colour(0xAAAAAA), 248);  // grey #A8A8A8
  EXPECT_EQ(nearest_xterm_colour(0x0000AA), 19);   // #0000AF
  EXPECT_EQ(nearest_xterm_colour(0xFFFFFF), 231);
}

TEST(TerminalStyle, AsciiLookalikes) {
  const std::pair<uint8_t, char> cases[] = {
      {0x00, ' '}, {0xFF, ' '}, {'A', 'A'}, {0x1B, '<'}, {0x82, 'e'}, {0xC9, '+'},
      {0xCD, '-'}, {0xBA, '|'}, {0xB0, '#'}, {0xDB, '#'}, {0xE1, 'B'}, {0xFE, '#'}};
  for (const auto& [ch, want] : cases) EXPECT_EQ(ascii_lookalike(ch), want) << int(ch);
  for (int ch = 0; ch < 256; ++ch) {
    const char a = ascii_lookalike(static_cast<uint8_t>(ch));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << ch;
  }
}

}  // namespace
}  // namespace bl
