#include "input/hard_error.h"

#include "platform/cp437.h"

namespace bl {

namespace {

constexpr int kPromptRow = 25;
constexpr int kPromptLastColumn = 79;
constexpr uint8_t kPromptAttr = 0x4F;  // white on red
constexpr int kBeeps = 2;
constexpr int kBeepPauseMs = 300;
constexpr uint8_t kUpperCaseMask = 0xDF;
constexpr char kEsc = 0x1B;
constexpr const char* kDiskWord = "    DISK";
constexpr const char* kPrinterWord = " PRINTER";

}  // namespace

HardError::HardError(const HardErrorParts& parts, ProgramQuit& quit)
    : parts_(parts), quit_(quit), message_(cp437(" xxxxxxx NOT READY. ║ [R]etry │ [A]bort │")) {}

bool HardError::retry_after_error(bool character_device) {
  return hard_error_handler(character_device ? kNotDiskBit : 0);
}

bool HardError::hard_error_handler(uint16_t error_info) {
  if (prompting_ || aborting_) return false;
  // A signal that asks the program to end answers Abort for the user: no prompt that
  // nobody may see waits for a key.
  char answer = 'A';
  if (!EndRequest::pending()) {
    prompting_ = true;
    parts_.keyhelp.push();
    show_prompt(error_info);
    answer = read_answer();
    parts_.keyhelp.pop();
    parts_.screen.present();
    prompting_ = false;
  }
  if (answer != 'A') return true;
  aborting_ = true;
  quit_.abort_program();  // unwinds to the owner of the file, then to the run loop
  return false;
}

void HardError::show_prompt(uint16_t error_info) {
  message_.replace(0, 8, (error_info & kNotDiskBit) != 0 ? kPrinterWord : kDiskWord);
  Screen& s = parts_.screen;
  s.put_text(1, kPromptRow, message_);
  for (int x = 1; x <= kPromptLastColumn; ++x) s.put_attr(x, kPromptRow, kPromptAttr);
  s.present();
  for (int i = 0; i < kBeeps; ++i) {
    parts_.platform.speaker.beep();
    parts_.platform.clock.delay_ms(kBeepPauseMs);
  }
}

// One key from the keyboard itself: the key wait would run the clock, the mouse, the
// macros and the hot keys, and write the file caches out.
// A signal that comes while the prompt waits answers Abort (the keyboard then gives no key).
char HardError::read_answer() {
  const KeyEvent key = parts_.platform.keyboard.read_key();
  if (EndRequest::pending()) return 'A';
  return static_cast<char>(static_cast<uint8_t>(key.char_code) & kUpperCaseMask);
}

// Only what the user types counts: during a macro replay the keys are read from the
// keyboard, and the replay goes on unless the operation is cancelled, which ends the
// replay too. A hot key (F1) takes its key and the operation goes on at once.
bool HardError::escape_pressed() {
  end_at_safe_point();
  KeyInput& keys = parts_.keys;
  const KeyInput::RealInputOnly real_keys(keys);
  bool cancel = false;
  while (parts_.platform.keyboard.key_waiting(0)) {
    if (keys.get_waiting_key() != kEsc) continue;
    if (parts_.messages.show_message(
            " ESCAPE pressed.~ Press ESCAPE again to cancel this operation.~ Press any other key to continue this operation. ~") == 0)
      cancel = true;
  }
  if (cancel) keys.stop_macro_replay();
  return cancel;
}

}  // namespace bl
