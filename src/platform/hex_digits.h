#pragma once
#include <cstdint>

namespace bl {

// Hexadecimal digits as the program shows them (upper case) and reads them (either case).
inline constexpr char kHexDigits[] = "0123456789ABCDEF";

constexpr uint8_t hex_digit_char(int value) { return static_cast<uint8_t>(kHexDigits[value & 0x0F]); }

// 0-15 for 0-9, a-f and A-F; -1 for any other character.
constexpr int hex_digit_value(int ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

}  // namespace bl
