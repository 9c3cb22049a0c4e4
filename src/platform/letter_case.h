#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace bl {

// Upper case of the letters a-z only: every other byte, the letters of code page 437
// above 7Fh included, stays as it is.
constexpr uint8_t upper_letter(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }
// Lower case of the letters A-Z only, likewise.
constexpr uint8_t lower_letter(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

inline std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(upper_letter(static_cast<uint8_t>(c)));
  return out;
}

}  // namespace bl
