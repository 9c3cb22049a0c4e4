#pragma once
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/speaker.h"

namespace bl {

// The terminal as the PC's screen, keyboard, speaker and mouse: ncursesw underneath.
class TerminalBackEnd {
 public:
  virtual ~TerminalBackEnd() = default;
  virtual Console& console() = 0;
  virtual Keyboard& keyboard() = 0;
  virtual Speaker& speaker() = 0;
  virtual MouseDriver& mouse() = 0;
  // Puts the terminal back as it was (cursor, modes, colours, normal screen). Safe to
  // call more than once; also run on exit and on every signal that ends the program.
  virtual void restore() = 0;
};

// Takes over the terminal on standard input and output. Returns null when there is
// no terminal to take, or when TERM names none that can show a full screen (unset,
// unknown to terminfo, or without cursor addressing such as "dumb"); why_not then says
// which, in words for the user.
[[nodiscard]] std::unique_ptr<TerminalBackEnd> open_terminal(std::string& why_not);
std::unique_ptr<TerminalBackEnd> open_terminal();

}  // namespace bl
