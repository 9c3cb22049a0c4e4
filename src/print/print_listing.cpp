#include "print/print_listing.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>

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

// "%7ld": right-aligned in seven columns, wider when it must be.
char* put_offset(char* out, int64_t offset) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, offset);
  const auto length = static_cast<int>(end - digits);
  for (int i = length; i < kOffsetWidth; ++i) *out++ = ' ';
  std::memcpy(out, digits, static_cast<size_t>(length));
  return out + length;
}

char* put_text(char* out, const std::string& text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace

std::string listing_header(const ListingHeader& h) {
  const unsigned day = h.stamp.date & 0x1F, month = (h.stamp.date >> 5) & 0x0F;
  const unsigned hours = h.stamp.time >> 11, minutes = (h.stamp.time >> 5) & 0x3F;
  char date_line[160];
  std::snprintf(date_line, sizeof date_line,
                "          File Date\xCD\x10%02u-%02u-%02u   Time\xCD\x10%02u:%02u    Size\xCD\x10%" PRId64 "\r\n",
                month, day, two_digit_year(stamp_year(h.stamp)), hours, minutes, h.file_size);
  char print_line[200];
  std::snprintf(print_line, sizeof print_line,
                "         Print Date\xCD\x10%02u-%02u-%02u   Time\xCD\x10%02u:%02u   Start\xCD\x10%-7" PRId64
                "   End\xCD\x10%" PRId64 "\r\n",
                static_cast<unsigned>(h.now.month), static_cast<unsigned>(h.now.day),
                two_digit_year(static_cast<unsigned>(h.now.year)), static_cast<unsigned>(h.now.hour),
                static_cast<unsigned>(h.now.minute), h.first, h.last);
  return "\r\n          File Name\xCD\x10" + h.path + "\r\n" + date_line + print_line;
}

ListingFormatter::ListingFormatter(const ControlCharCodes& codes)
    : pass_(codes.pass), start_(codes.start.substr(0, 10)), end_(codes.end.substr(0, 10)) {
  for (int b = 0; b < 256; ++b) shown_[b] = static_cast<char>(b < 0x20 ? kInvertedQuestion : b);
}

char* ListingFormatter::put_char_column(char* out, const uint8_t* bytes, int n) const {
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
  if (line != 0 && line % kLinesPerGroup == 0) {
    *out++ = '\r';
    *out++ = '\n';
  }
  *out++ = '\r';
  *out++ = '\n';
  out = put_offset(out, offset);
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
