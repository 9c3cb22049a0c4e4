#pragma once
#include <cstdint>
#include <string_view>

namespace bl {

// A message box that waits for a key, as key input's callers above it need one: the Esc
// check asks for its confirmation through it (message boxes sit above key input).
class MessagePrompt {
 public:
  virtual ~MessagePrompt() = default;
  // 0 for Esc, otherwise the key pressed.
  virtual int16_t show_message(std::string_view text) = 0;
};

}  // namespace bl
