#include "print/print_listing.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define BL_X86 1
#endif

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
// zero-padded as on the page. Copies of fixed sizes: out has room for a whole line.
char* put_offset(char* out, int64_t offset, bool hex) {
  char digits[24] = {};
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, offset, hex ? 16 : 10);
  const auto length = static_cast<int>(end - digits);
  if (hex)
    for (char* d = digits; d != end; ++d)
      if (*d >= 'a') *d = static_cast<char>(*d - 'a' + 'A');
  if (length < kOffsetWidth) {
    std::memset(out, hex ? '0' : ' ', kOffsetWidth);
    out += kOffsetWidth - length;
  }
  std::memcpy(out, digits, sizeof digits);
  return out + length;
}

#ifdef BL_X86
// The 16 hexadecimal pairs of a full line with their blanks, the gap behind the eighth
// and the " |" behind them: 51 characters (it stores up to 57; the rest of the line
// overwrites the extra). Compiled for SSSE3, used only where the CPU has it.
#pragma GCC push_options
#pragma GCC target("ssse3")
char* put_full_hex_ssse3(char* out, const uint8_t* bytes) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i digits = _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
  const __m128i high = _mm_shuffle_epi8(digits, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
  const __m128i low = _mm_shuffle_epi8(digits, _mm_and_si128(v, nibble));
  // Eight pairs in each half: the digits of byte j at 3j and 3j + 1, a blank at 3j + 2
  // (a lane with its top bit set comes out 0 and takes the blank from the OR).
  const __m128i first16 = _mm_setr_epi8(0, 1, -1, 2, 3, -1, 4, 5, -1, 6, 7, -1, 8, 9, -1, 10);
  const __m128i next16 = _mm_setr_epi8(11, -1, 12, 13, -1, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i blank_first = _mm_setr_epi8(0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0);
  const __m128i blank_next = _mm_setr_epi8(0, ' ', 0, 0, ' ', 0, 0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ');
  auto put_half = [&](char* to, __m128i pairs) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_or_si128(_mm_shuffle_epi8(pairs, first16), blank_first));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), _mm_or_si128(_mm_shuffle_epi8(pairs, next16), blank_next));
  };
  put_half(out, _mm_unpacklo_epi8(high, low));       // 0..23, and the gap at 24
  put_half(out + 25, _mm_unpackhi_epi8(high, low));  // 25..48, and the blank at 49
  out[50] = '|';
  return out + 51;
}
#pragma GCC pop_options

bool has_ssse3() {
  static const bool yes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  return yes;
}

// The character column of 16 bytes, each control byte (below 20h) as ¿.
char* put_full_chars_sse2(char* out, const uint8_t* bytes) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
  const __m128i shown = _mm_or_si128(_mm_and_si128(control, _mm_set1_epi8(static_cast<char>(kInvertedQuestion))),
                                     _mm_andnot_si128(control, v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), shown);
  return out + 16;
}
#endif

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
                static_cast<unsigned>(h.now.minute),
                number_text(std::max<int64_t>(h.first, 0), hex).c_str(),  // a First before the file lists from 0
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
#ifdef BL_X86
  // A full line, nearly every line of a listing, in a few vector steps.
  if (n == kListingLineBytes && has_ssse3()) {
    out = put_full_hex_ssse3(out, bytes);
    out = style_.utf8 || pass_ ? put_char_column(out, bytes, n) : put_full_chars_sse2(out, bytes);
    *out++ = '|';
    return out;
  }
#endif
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
