#include "print/print_listing.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/cp437.h"
#include "platform/typed_number.h"

namespace bl {

namespace {

constexpr uint8_t kInvertedQuestion = 0xA8;  // ¿
constexpr uint8_t kEndOfFileMark = 0x1A;
constexpr int kOffsetWidth = 7;
constexpr int kLinesPerGroup = 10;

// "XX " of every byte in four-byte slots, so that one aligned copy moves a pair.
struct HexPairs {
  std::array<char, 256 * 4> text{};
  HexPairs() {
    constexpr char digits[] = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) {
      text[b * 4] = digits[b >> 4];
      text[b * 4 + 1] = digits[b & 15];
      text[b * 4 + 2] = ' ';
      text[b * 4 + 3] = ' ';
    }
  }
};
const HexPairs kHexPairs;

// "%7ld": right-aligned in seven columns, wider when it must be. In hexadecimal "%07lX",
// zero-padded as on the page.
char* put_offset(char* out, int64_t offset, bool hex) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, offset, hex ? 16 : 10);
  const auto length = static_cast<int>(end - digits);
  if (hex)
    for (char* d = digits; d != end; ++d) *d = static_cast<char>(std::toupper(static_cast<unsigned char>(*d)));
  for (int i = length; i < kOffsetWidth; ++i) *out++ = hex ? '0' : ' ';
  std::memcpy(out, digits, static_cast<size_t>(length));
  return out + length;
}

char* put_text(char* out, const std::string& text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace

std::string listing_header(const ListingHeader& h, bool hex) {
  const unsigned day = h.stamp.date & 0x1F, month = (h.stamp.date >> 5) & 0x0F;
  const unsigned hours = h.stamp.time >> 11, minutes = (h.stamp.time >> 5) & 0x3F;
  char date_line[160];
  std::snprintf(date_line, sizeof date_line,
                "          File Date\xCD\x10%02u-%02u-%02u   Time\xCD\x10%02u:%02u    Size\xCD\x10%s\r\n",
                month, day, two_digit_year(stamp_year(h.stamp)), hours, minutes,
                number_text(h.file_size, hex).c_str());
  char print_line[200];
  std::snprintf(print_line, sizeof print_line,
                "         Print Date\xCD\x10%02u-%02u-%02u   Time\xCD\x10%02u:%02u   Start\xCD\x10%-7s"
                "   End\xCD\x10%s\r\n",
                static_cast<unsigned>(h.now.month), static_cast<unsigned>(h.now.day),
                two_digit_year(static_cast<unsigned>(h.now.year)), static_cast<unsigned>(h.now.hour),
                static_cast<unsigned>(h.now.minute), number_text(h.first, hex).c_str(),
                number_text(h.last, hex).c_str());
  return "\r\n          File Name\xCD\x10" + h.path + "\r\n" + date_line + print_line;
}

ListingFormatter::ListingFormatter(const ControlCharCodes& codes, ListingStyle style)
    : style_(style),
      pass_(codes.pass && !style.utf8),
      start_(codes.start.substr(0, 10)),
      end_(codes.end.substr(0, 10)) {
  for (int b = 0; b < 256; ++b) {
    shown_[b] = static_cast<char>(b < 0x20 ? kInvertedQuestion : b);
    const std::string glyph = cp437_glyph_utf8(static_cast<uint8_t>(b));
    glyphs_[b][0] = static_cast<char>(glyph.size());
    std::memcpy(&glyphs_[b][1], glyph.data(), std::min<size_t>(glyph.size(), 3));
  }
}

// The header's CR LF become LF and its other bytes (the ═► arrows, the path) glyphs.
std::string ListingFormatter::header(const ListingHeader& h) const {
  const std::string text = listing_header(h, style_.hex_offsets);
  if (!style_.utf8) return text;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (b == '\n' || (b >= 0x20 && b < 0x7F))
      out += static_cast<char>(b);
    else
      out += cp437_glyph_utf8(b);
  }
  return out;
}

std::string_view ListingFormatter::trailer() const {
  return style_.utf8 ? std::string_view("\n") : std::string_view(&kListingFormFeed, 1);
}

char* ListingFormatter::put_line_end(char* out) const {
  if (!style_.utf8) *out++ = '\r';
  *out++ = '\n';
  return out;
}

char* ListingFormatter::put_char_column(char* out, const uint8_t* bytes, int n) const {
  if (style_.utf8) {
    for (int i = 0; i < n; ++i) {
      const std::array<char, 4>& g = glyphs_[bytes[i]];
      std::memcpy(out, &g[1], 3);  // three copied, the glyph's length kept
      out += g[0];
    }
    return out;
  }
  if (!pass_) {
    for (int i = 0; i < n; ++i) out[i] = shown_[bytes[i]];
    return out + n;
  }
  for (int i = 0; i < n; ++i) {
    const uint8_t b = bytes[i];
    if (b < 0x20 && b != kEndOfFileMark) {
      out = put_text(out, start_);
      *out++ = static_cast<char>(b);
      out = put_text(out, end_);
    } else {
      *out++ = shown_[b];
    }
  }
  return out;
}

char* ListingFormatter::format_line(char* out, int64_t offset, const uint8_t* bytes, int n) const {
  const int64_t line = offset / kListingLineBytes;
  if (line != 0 && line % kLinesPerGroup == 0) out = put_line_end(out);
  out = put_line_end(out);
  out = put_offset(out, offset, style_.hex_offsets);
  *out++ = ' ';
  *out++ = ' ';
  for (int i = 0; i < n; ++i) {
    if (i == 8) *out++ = ' ';
    // Four bytes copied, three kept: the fourth is overwritten by what follows.
    std::memcpy(out, &kHexPairs.text[bytes[i] * 4], 4);
    out += 3;
  }
  const int missing = kListingLineBytes - n;
  std::memset(out, ' ', static_cast<size_t>(3 * missing));
  out += 3 * missing;
  if (n <= 8) *out++ = ' ';  // the gap behind the eighth byte, which the loop did not reach
  *out++ = ' ';
  *out++ = '|';
  out = put_char_column(out, bytes, n);
  std::memset(out, ' ', static_cast<size_t>(missing));
  out += missing;
  *out++ = '|';
  return out;
}

}  // namespace bl
