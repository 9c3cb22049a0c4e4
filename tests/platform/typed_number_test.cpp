// The numbers a user types into fields and gives to --list.
#include "platform/typed_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace bl {
namespace {

TEST(TypedNumber, DecimalAndTheThreeHexadecimalForms) {
  struct Case {
    const char* text;
    std::optional<int64_t> value;
  } cases[] = {
      {"1000", 1000},
      {"0x1000", 4096},
      {"0X1000", 4096},
      {"1000h", 4096},
      {"1000H", 4096},
      {"0xff", 255},
      {"0xFf", 255},
      {"ffh", 255},
      {"  42 ", 42},
      {"-50", -50},
      {"+16", 16},
      {"-0x10", -16},
      {"5368709120", 5368709120},
      {"0x7FFFFFFFFFFFFFFF", INT64_MAX},
      {"9223372036854775808", std::nullopt},  // one beyond 64 bits
      {"0x8000000000000000", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"abc", std::nullopt},
      {"42x7", std::nullopt},  // not read as its leading digits
      {"0x", std::nullopt},
      {"h", std::nullopt},
      {"0x1000h", std::nullopt},
      {"12 34", std::nullopt},
      {"--5", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_typed_number(c.text), c.value) << '"' << c.text << '"';
}

TEST(TypedNumber, WidthTakesEitherForm) {
  EXPECT_EQ(number_text(4096, true), "0x1000");
  EXPECT_EQ(number_text(4096, false), "4096");
  EXPECT_EQ(typed_number_width(0), 3);            // "0x0"
  EXPECT_EQ(typed_number_width(99999999), 9);     // "0x5F5E0FF" is longer than the digits
  EXPECT_EQ(typed_number_width(9999999999), 11);  // "0x2540BE3FF"
}

}  // namespace
}  // namespace bl
