#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace bl {

class Screen;

// The busy line shown during long operations (the shortened loading notice).
// The key-help line while the program loads; its start is the busy line shown during
// long operations.
inline constexpr std::string_view kLoadingNotice = "\x11!-Please\xFFWait,\xFFLoading\xFFProgram...";
inline constexpr std::string_view kPleaseWait = kLoadingNotice.substr(0, 14);
// Key-help lines that several screens share: a pull-down of the menu bar, and a field
// in which a value is typed.
inline constexpr std::string_view kPullDownKeys =
    "F1-Help ESC-Function\xFFMenu [UVEPX]\x1B\x1A-Function \x11\xD9/[char]-Select \x18\x19 Home End";
inline constexpr std::string_view kValueFieldKeys =
    "F1-Help ESC-Cancel \x11\xD9-Accept CTRL+END-Clear \x1B\x1A Ins Del Home End";

// The key-help line on row 25 and its stack of saved lines. It sits below key input,
// which shows the busy line on it.
class KeyHelpLine {
 public:
  explicit KeyHelpLine(Screen& screen) : screen_(screen) {}

  void show(std::string_view text);
  void push();
  void pop();

  // Without help "F1-Help " is dropped from every line; the help loader says which.
  void set_help_present(bool present) { help_present_ = present; }
  bool help_present() const { return help_present_; }
  int16_t row() const { return row_; }

 private:
  static constexpr int kColumns = 79;
  static constexpr int kCapacity = 5;

  Screen& screen_;
  int16_t row_ = 25;
  bool help_present_ = false;
  std::array<std::array<uint8_t, kColumns * 2>, kCapacity> saves_{};
  int depth_ = 0;
};

}  // namespace bl
