#pragma once
#include <cstdint>
#include <string>

#include "input/key_input.h"
#include "input/message_prompt.h"
#include "input/program_quit.h"
#include "platform/dos.h"
#include "platform/platform.h"
#include "display/keyhelp_line.h"
#include "display/screen.h"

namespace bl {

// What the prompt and the Esc check draw with and read from.
struct HardErrorParts {
  Platform& platform;
  Screen& screen;
  KeyHelpLine& keyhelp;
  KeyInput& keys;
  MessagePrompt& messages;
};

// The program's own critical-error prompt and the Esc check of long operations.
//
// hard_error_handler replaces the DOS prompt by one line on row 25:
// "    DISK NOT READY. ║ [R]etry │ [A]bort │" (or " PRINTER …"), two beeps, one key read
// straight from the keyboard (no clock, mouse, macros or hot keys). A or a ends the
// program through ProgramQuit::abort_program; any other key answers retry. A signal that
// asks the program to end (before or while the prompt waits) answers A.
class HardError final : public CriticalErrorHandler {
 public:
  // error_info as DOS passes it in AX: bit 15 set for a device other than a disk.
  static constexpr uint16_t kNotDiskBit = 0x8000;

  HardError(const HardErrorParts& parts, ProgramQuit& quit);

  // True means retry. Called again while the prompt is shown (a nested failure) or once
  // Abort was chosen (program_quit writing out), it answers "give up" without asking.
  bool hard_error_handler(uint16_t error_info);
  bool retry_after_error(bool character_device) override;

  // True when the user pressed Esc and confirmed with a second Esc. Every key typed
  // meanwhile is read and dropped; hot keys act as in every key wait. A step of a long
  // operation that may stop is a safe point: a noted signal ends the program here.
  bool escape_pressed();

 private:
  void show_prompt(uint16_t error_info);
  char read_answer();

  HardErrorParts parts_;
  ProgramQuit& quit_;
  std::string message_;
  bool prompting_ = false;
  bool aborting_ = false;
};

}  // namespace bl
