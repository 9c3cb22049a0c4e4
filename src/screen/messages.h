#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/base/keyhelp_line.h"
#include "input/message_prompt.h"
#include "screen/base/window_desc.h"

namespace bl {

struct Ui;

// The key-help line (kept by KeyHelpLine), message boxes, the ACTION box and the beep.
class Messages final : public MessagePrompt {
 public:
  explicit Messages(Ui& ui);

  void show_keyhelp(std::string_view text);
  void push_keyhelp();
  void pop_keyhelp();
  // Shows the lines (each ended by '~') in a box above the key-help line and waits for
  // a key: 0 for Esc (or an expired wait), a character upper-cased, or a scan code.
  int16_t show_message(std::string_view text) override;
  // 119 pop, 140 disable, 150 enable, any other code pushes that label.
  void action_box(int16_t code);
  void beep();
  void set_action_label(int code, std::string_view label);

  WindowDesc message_window;
  WindowDesc action_window;
  int16_t action_depth = 0;
  bool action_enabled = true;

 private:
  void open_action(int16_t code);
  void close_action();

  Ui& ui_;
  std::array<std::string, 16> action_labels_{};
  std::array<int16_t, 32> action_stack_{};
};

}  // namespace bl
