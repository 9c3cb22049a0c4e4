#pragma once
#include <array>
#include <cstdint>

namespace bl {

// How a terminal can show the PC's 16 colours, best first.
enum class ColourDepth {
  direct,       // 24-bit colour numbers: exact VGA RGB
  redefinable,  // the 16 system colours set to the VGA colours: exact VGA RGB
  palette256,   // the fixed xterm 256-colour palette: the nearest entry
  ansi16,       // the 16 ANSI colours
  ansi8,        // 8 ANSI colours; intensity shown as bold
  monochrome,   // no colours (or NO_COLOR): bold, underline, reverse
};

// The VGA text-mode palette as 0xRRGGBB (brown is AA5500, not dark yellow).
inline constexpr std::array<uint32_t, 16> kVgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The terminal's system colour (0-15) of the same hue as PC colour pc: PC numbers are
// blue-green-red bits, ANSI numbers red-green-blue; the bright ones are 8 higher in both.
constexpr int ansi_slot(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2) | (pc & 8); }

// How one attribute byte looks on the terminal. fg and bg are the terminal's colour
// numbers (0xRRGGBB for direct colour), -1 for "no colour" (monochrome).
struct CellStyle {
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool hidden = false;  // draw the character as a blank
  // No blink: a screen where every bright background blinks is unusable, so the
  // terminal's blink attribute is never used (bit 7 is a background colour or nothing).
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

// The style of attribute attr. blink: the video memory's blink switch. While it is off,
// bit 7 is a bright background where the terminal has 16 colours; while it is on (bit 7
// would blink on a PC), and on terminals with 8 colours, bit 7 is dropped.
CellStyle cell_style(uint8_t attr, ColourDepth depth, bool blink);

// The entry of xterm's 256-colour palette (from its 6 x 6 x 6 cube and grey ramp,
// 16-255) nearest to rgb.
int nearest_xterm_colour(uint32_t rgb);

// An ASCII stand-in for a code page 437 character, for terminals without UTF-8:
// box lines as + - |, blocks as #, accented letters as their letter, the rest '.'.
char ascii_lookalike(uint8_t ch);

}  // namespace bl
