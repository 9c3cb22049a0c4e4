#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "display/keyhelp_line.h"
#include "input/message_prompt.h"
#include "display/window_desc.h"

namespace bl {

struct Ui;

// The most characters of one message box line.
inline constexpr size_t kMessageLineMax = 77;

// In a message text, this byte is a "~" that is shown rather than a line end. A text ended
// by NUL, as the program's texts are, never holds it otherwise.
inline constexpr char kShownTilde = '\0';

// The path cut to at most width characters: a longer one keeps its end behind "...".
std::string path_end(std::string_view path, size_t width);

// A text shown inside one message line as it is: each "~" (file aliases such as
// LONGNA~1.TXT hold one, search strings may) becomes a shown one, so that it neither ends
// the line there nor looks like anything but "~"; only the template's own "~" end lines.
std::string within_line(std::string_view text);

// A message line before + path + after that fits a message box: a long path is shown by
// its end. `after` may end in the line's "~"; that does not count. A "~" inside the path
// (an alias) is shown as part of it, not taken for a line end.
std::string line_with_path(std::string_view before, std::string_view path, std::string_view after);
// The codes of Messages::action_box: labels to push, and the three controls.
namespace action {
inline constexpr int16_t kReadDirectory = 1;  // " Read Directory ", while the file selector scans
inline constexpr int16_t kPrinting = 2;       // " Print        /       ", the listing's progress
inline constexpr int16_t kWorking = 3;        // a long pass over the file: its name and progress
inline constexpr int16_t kPop = 119;          // close the box; the label below comes back
inline constexpr int16_t kDisable = 140;      // pushes are ignored (during start-up)
inline constexpr int16_t kEnable = 150;
}  // namespace action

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
  // action::kPop, kDisable and kEnable control the box; any other code pushes that label.
  void action_box(int16_t code);
  void beep();
  void set_action_label(int code, std::string_view label);

  WindowDesc message_window;
  WindowDesc action_window;
  int16_t action_depth = 0;
  bool action_enabled = true;

 private:
  void put_shown_tildes(std::string_view text);
  void open_action(int16_t code);
  void close_action();

  Ui& ui_;
  std::array<std::string, 16> action_labels_{};
  std::array<int16_t, 32> action_stack_{};
};

}  // namespace bl
