#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace bl {

// The Unicode glyph of every code page 437 character; 00h and FFh are blanks.
char32_t cp437_to_unicode(uint8_t ch);
// The code page 437 code of a Unicode character, or -1 when it has none.
int unicode_to_cp437(char32_t cp);
// UTF-8 encoding of the glyph of one code page 437 character.
std::string cp437_glyph_utf8(uint8_t ch);

// One UTF-8 sequence at the start of bytes. A sequence cut off by the end of the bytes is
// incomplete; a stray or broken one, an overlong form, a surrogate or a value above
// 10FFFFh is invalid. length: the bytes it takes (for a broken one, those before the
// break; for an incomplete one, all there are).
struct Utf8Sequence {
  enum Kind { valid, invalid, incomplete } kind = invalid;
  size_t length = 1;
  char32_t cp = 0;
};
Utf8Sequence decode_utf8(std::string_view bytes);

// Converts a UTF-8 text (with box-drawing and other glyphs) to code page 437 bytes, so
// that the program's fixed texts can be written readably: cp437("╡ MESSAGE ╞").
// Bytes below 80h are kept; a byte that does not start a valid UTF-8 sequence (such as
// \xFF or \xFA written as an escape) is kept unchanged; a glyph without a code becomes '?'.
std::string cp437(std::string_view utf8);

}  // namespace bl
