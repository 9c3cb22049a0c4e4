#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/dos.h"

namespace bl {

// The hexadecimal listing as bytes: three header lines, one line per 16 bytes of the
// file, an empty line before every tenth line counted from offset 0, and a form feed at
// the end. Pure formatting, no I/O: the writer feeds it large blocks.

inline constexpr int kListingLineBytes = 16;
inline constexpr char kListingFormFeed = '\x0C';

// What the three header lines show.
struct ListingHeader {
  std::string path;       // the file's DOS path
  FileStamp stamp;        // the file's date and time
  int64_t file_size = 0;
  DateTime now;           // the print date and time
  int64_t first = 0;      // the range, as the user gave it
  int64_t last = 0;
};

// The offsets and sizes in decimal, or with `hex` as "0x" and hexadecimal digits.
std::string listing_header(const ListingHeader& header, bool hex = false);

// How control bytes (below 20h) appear in the character column: as "¿", or passed to
// the printer wrapped in its transparent-data codes. 1Ah is always "¿": it would end a
// DOS text file.
struct ControlCharCodes {
  bool pass = false;
  std::string start;  // at most 10 characters each
  std::string end;
};

// The listing's form. The Print listing is code page 437 with CR LF line ends and a form
// feed at the end. For the tools of the host (grep, less, diff), `utf8` writes every
// character as the screen's UTF-8 glyph (control bytes too, never as themselves), LF line
// ends and a last LF instead of the form feed. `hex_offsets` writes the offsets as the
// page does with /XY: zero-padded hexadecimal in the same columns.
struct ListingStyle {
  bool utf8 = false;
  bool hex_offsets = false;
};

class ListingFormatter {
 public:
  explicit ListingFormatter(const ControlCharCodes& codes, ListingStyle style = {});

  // The three header lines and what ends the listing, in this formatter's form.
  std::string header(const ListingHeader& header) const;
  std::string_view trailer() const;

  // The most a call of format_line writes, for the longest codes and a 64-bit offset.
  // (A UTF-8 glyph takes at most 3 bytes, fewer than a passed control byte.)
  static constexpr size_t kLineMax = 2 + 2 + 20 + 2 + 49 + 2 + 16 * (10 + 1 + 10) + 1;

  // Writes the line of n bytes (1..16) that starts at offset (a multiple of 16) to out,
  // preceded by the empty line when its line number is a non-zero multiple of ten.
  // out must have room for kLineMax characters; returns the end of what was written.
  char* format_line(char* out, int64_t offset, const uint8_t* bytes, int n) const;

 private:
  char* put_char_column(char* out, const uint8_t* bytes, int n) const;
  char* put_line_end(char* out) const;

  ListingStyle style_;
  bool pass_;
  std::string start_, end_;
  std::array<char, 256> shown_{};  // each byte's character when it is not passed
  // With utf8: each byte's glyph, its length in the first of four bytes.
  std::array<std::array<char, 4>, 256> glyphs_{};
};

}  // namespace bl
