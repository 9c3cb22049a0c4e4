#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bl {

// A number as the user types it into a field or gives it on the command line: decimal
// ("4096", "-50"), or hexadecimal written "0x1000", "0X1000" or "1000h" (digits in either
// case). Blanks around it are allowed. An empty text, any other character and a value
// beyond 64 bits are no number: the caller refuses them instead of guessing.
std::optional<int64_t> parse_typed_number(std::string_view text);

// An offset, length or size as the program shows it where it can be typed back:
// decimal, or "0x" and upper-case hexadecimal digits.
std::string number_text(int64_t value, bool hex);

// The characters a field needs so that every value from 0 to `largest` can be typed in
// either form.
int typed_number_width(int64_t largest);

}  // namespace bl
