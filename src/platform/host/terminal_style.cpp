/*
 * Translates PC text attributes and code page 437 characters into what a terminal can show.
 * cell_style splits the attribute byte into two palette indexes, and colour_number turns each into
 * the terminal's own numbering. On 256-colour terminals that goes through nearest_xterm_colour,
 * which searches the colours xterm_rgb computes. ascii_lookalike works on its own, and no function
 * keeps state between calls.
 */
#include "platform/host/terminal_style.h"

#include <string_view>

namespace bl {
namespace {

int colour_number(int pc, ColourDepth depth) {
  switch (depth) {
    case ColourDepth::direct: return static_cast<int>(kVgaPalette[static_cast<size_t>(pc)]);
    case ColourDepth::palette256: return nearest_xterm_colour(kVgaPalette[static_cast<size_t>(pc)]);
    case ColourDepth::redefinable:  // the system colours hold the VGA colours
    case ColourDepth::ansi16: return ansi_slot(pc);
    // Bright red 12 becomes 4, then slot 1; cell_style makes up for a lost foreground intensity
    // with bold.
    case ColourDepth::ansi8: return ansi_slot(pc & 7);
    case ColourDepth::monochrome: return -1;
  }
  return -1;
}

// index must be 16-255, as a lower one would index kLevel with a negative number. For 130, i is
// 114, giving levels 3, 1, 0 and so AF5F00, the entry nearest to VGA brown.
uint32_t xterm_rgb(int index) {
  if (index >= 232) {
    const uint32_t v = static_cast<uint32_t>(8 + 10 * (index - 232));
    return v << 16 | v << 8 | v;
  }
  static constexpr uint32_t kLevel[6] = {0, 95, 135, 175, 215, 255};
  const int i = index - 16;
  return kLevel[i / 36] << 16 | kLevel[(i / 6) % 6] << 8 | kLevel[i % 6];
}

}  // namespace

CellStyle cell_style(uint8_t attr, ColourDepth depth, bool blink) {
  CellStyle s;
  const bool bit7 = (attr & 0x80) != 0;
  if (depth == ColourDepth::monochrome) {
    // The monochrome adapter's rules: 07h normal, 0Fh bold, 70h reverse, foreground 1
    // underlined, black on black (00h, 80h, 08h aside) not shown.
    const int fg = attr & 7, bg = (attr >> 4) & 7;
    s.bold = (attr & 0x08) != 0;
    s.reverse = bg == 7;
    s.underline = fg == 1 && bg != 7;
    // The masks leave out bits 3 and 7, so 08h and 88h are hidden too.
    s.hidden = fg == 0 && bg == 0;
    return s;
  }
  int bg = (attr >> 4) & 7;
  if (bit7 && !blink) bg |= 8;  // bright background while blinking is off (8 colours drop it)
  const int fg = attr & 0x0F;
  if (depth == ColourDepth::ansi8) s.bold = (fg & 8) != 0;
  s.fg = colour_number(fg, depth);
  s.bg = colour_number(bg, depth);
  return s;
}

int nearest_xterm_colour(uint32_t rgb) {
  const int r = static_cast<int>(rgb >> 16), g = static_cast<int>((rgb >> 8) & 0xFF),
            b = static_cast<int>(rgb & 0xFF);
  int best = 16;
  long best_distance = -1;
  for (int i = 16; i < 256; ++i) {
    const uint32_t c = xterm_rgb(i);
    const int dr = r - static_cast<int>(c >> 16), dg = g - static_cast<int>((c >> 8) & 0xFF),
              db = b - static_cast<int>(c & 0xFF);
    const long d = static_cast<long>(dr) * dr + static_cast<long>(dg) * dg + static_cast<long>(db) * db;
    // A negative distance means no candidate yet; on a tie the lower index stays.
    if (best_distance < 0 || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

char ascii_lookalike(uint8_t ch) {
  static constexpr std::string_view kLow = " oo*****#o#oo..*><|!PS-|^v><L-^v";
  static constexpr std::string_view kLetters = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--..!<>";
  static constexpr std::string_view kGreek = "aBGpSsutFTOd8fen=+><()/~o..vn2#";
  static_assert(kLow.size() == 0x20 && kLetters.size() == 0x30 && kGreek.size() == 0x1F);
  if (ch < 0x20) return kLow[ch];
  if (ch < 0x7F) return static_cast<char>(ch);
  if (ch == 0x7F) return '^';
  if (ch < 0xB0) return kLetters[ch - 0x80];
  if (ch <= 0xB2 || (ch >= 0xDB && ch <= 0xDF)) return '#';
  if (ch == 0xB3 || ch == 0xBA) return '|';
  if (ch == 0xC4 || ch == 0xCD) return '-';
  // Catches what is left of B4h-DAh, the corners and junctions, so the straight lines must be
  // tested before it.
  if (ch < 0xDB) return '+';
  if (ch < 0xFF) return kGreek[ch - 0xE0];
  // Only FFh gets here, which is why kGreek has 31 entries and not 32.
  return ' ';
}

}  // namespace bl
