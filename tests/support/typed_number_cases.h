#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace bl::test {

// What every field that takes an offset, a length or a size is typed: decimal, the three
// hexadecimal forms with either case of digits, and garbage that begins with digits (once
// read as them) or has none. `value` is empty where the field refuses the text with a beep
// and stays open. (A number too large for 64 bits does not fit in these fields; the
// parser's own table has it.)
struct TypedNumberCase {
  const char* text;
  std::optional<int64_t> value;
};

inline const std::vector<TypedNumberCase> kTypedNumberCases = {
    {"32", 32},   {"0x20", 32}, {"0X20", 32},
    {"20h", 32},  {"0x1f", 31}, {"1FH", 31},
    {"12ab", std::nullopt}, {"x", std::nullopt},
};

}  // namespace bl::test
