/*
 * Turns typed text into a 64-bit number by stripping blanks and sign, choosing the base and
 * checking the digits, and formats numbers back, measuring field widths from that same output.
 */
#include "platform/typed_number.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>

#include "platform/hex_digits.h"

namespace bl {

namespace {

// The limit applies before the sign, so negating a parsed value cannot overflow; the lowest
// int64_t is refused.
constexpr uint64_t kMagnitudeMax = std::numeric_limits<int64_t>::max();

bool blank(char c) { return c == ' ' || c == '\t'; }

// The digits of one base, all of them; nothing when there are none, another character
// stands among them or the value does not fit.
std::optional<uint64_t> digits_value(std::string_view digits, int base) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : digits) {
    const int d = hex_digit_value(static_cast<unsigned char>(c));
    if (d < 0 || d >= base) return std::nullopt;
    // Tested before multiplying, so nothing wraps: in base 10, 922337203685477580 may take a 7 but
    // not an 8.
    if (value > (kMagnitudeMax - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) return std::nullopt;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  return value;
}

}  // namespace

std::optional<int64_t> parse_typed_number(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::optional<uint64_t> magnitude;
  // A bare "0x" falls through to decimal and fails at the x; "0x10h" fails at the h.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    magnitude = digits_value(text.substr(2), 16);
  else if (!text.empty() && (text.back() == 'h' || text.back() == 'H'))
    magnitude = digits_value(text.substr(0, text.size() - 1), 16);
  else
    magnitude = digits_value(text, 10);
  if (!magnitude) return std::nullopt;
  const auto value = static_cast<int64_t>(*magnitude);
  return negative ? -value : value;
}

std::string number_text(int64_t value, bool hex) {
  char buf[32];
  // Negative values stay decimal, since their two's-complement hex digits would exceed what the
  // parser accepts.
  if (!hex || value < 0)
    std::snprintf(buf, sizeof buf, "%" PRId64, value);
  else
    std::snprintf(buf, sizeof buf, "0x%" PRIX64, value);
  return buf;
}

int typed_number_width(int64_t largest) {
  // Negative counts as 0, giving 3 for "0x0"; 255 gives 4 for "0xFF".
  largest = std::max<int64_t>(largest, 0);
  return static_cast<int>(std::max(number_text(largest, false).size(), number_text(largest, true).size()));
}

}  // namespace bl
