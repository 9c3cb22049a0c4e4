#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/window_desc.h"

namespace bl {

struct Ui;

// The busy line shown during long operations (the shortened loading notice).
inline constexpr std::string_view kPleaseWait = "\x11!-Please\xFFWait";

// In a message text, this byte is a "~" that is shown rather than a line end: names and
// paths put into messages keep their "~" (every alias has one). A text ended by NUL, as
// the program's texts are, never holds it otherwise.
inline constexpr char kShownTilde = '\0';
// The name with each "~" made a shown one, to put into a message text.
std::string shown_tildes(std::string_view name);

// The key-help line on row 25, message boxes, the ACTION box and the beep.
class Messages {
 public:
  explicit Messages(Ui& ui);

  void show_keyhelp(std::string_view text);
  void push_keyhelp();
  void pop_keyhelp();
  // Shows the lines (each ended by '~') in a box above the key-help line and waits for
  // a key: 0 for Esc (or an expired wait), a character upper-cased, or a scan code.
  int16_t show_message(std::string_view text);
  // 119 pop, 140 disable, 150 enable, any other code pushes that label.
  void action_box(int16_t code);
  void beep();
  void set_action_label(int code, std::string_view label);

  int16_t keyhelp_row = 25;
  bool help_present = false;  // set by the help loader; without help "F1-Help " is dropped
  WindowDesc message_window;
  WindowDesc action_window;
  int16_t action_depth = 0;
  bool action_enabled = true;

 private:
  void put_shown_tildes(std::string_view text);
  void open_action(int16_t code);
  void close_action();

  Ui& ui_;
  std::array<std::array<uint8_t, 79 * 2>, 5> keyhelp_saves_{};
  int keyhelp_depth_ = 0;
  std::array<std::string, 16> action_labels_{};
  std::array<int16_t, 32> action_stack_{};
};

}  // namespace bl
