#include "input/keyboard_macro.h"

#include "input/key_input.h"
#include "input/message_prompt.h"
#include "platform/cp437.h"
#include "platform/speaker.h"
#include "display/screen.h"

namespace bl {

namespace {

constexpr std::string_view kMarkDefining = "MD";
constexpr std::string_view kMarkDefined = "M√";
constexpr std::string_view kMarkReplaying = "MR";
constexpr std::string_view kMarkNone = "═╕";  // the main window's plain border

constexpr std::string_view kStartMessage =
    " Start DEFINING Keyboard Macro. ~ Press [ALT]+[D] again to end DEFINE. ~";
constexpr std::string_view kEndMessage =
    " End DEFINING Keyboard Macro. ~ Press [ALT]+[R] to Run Macro. ~";
constexpr std::string_view kNoMacroMessage = " No Keyboard Macro Defined. ~";

constexpr uint8_t low_byte(int16_t v) { return static_cast<uint8_t>(v & 0xFF); }

}  // namespace

KeyboardMacro::KeyboardMacro(Screen& screen, Speaker& speaker, KeyInput& keys,
                             MessagePrompt& messages, int16_t& animation_delay)
    : screen_(screen),
      speaker_(speaker),
      keys_(keys),
      messages_(messages),
      animation_delay_(animation_delay) {}

void KeyboardMacro::show_mark(std::string_view utf8) {
  screen_.put_text(kMarkColumn, kMarkRow, cp437(utf8));
}

// Alt+D or Alt+R pressed at one of the macro's own messages does nothing: a second
// definition started inside the first would flip the state back behind the mark's back.
void KeyboardMacro::show_timed_message(std::string_view text) {
  in_message_ = true;
  keys_.set_key_timeout(kMessageSeconds, false);
  (void)messages_.show_message(text);  // any answer, or none in time, closes it alike
  keys_.clear_key_timeout();
  in_message_ = false;
}

void KeyboardMacro::toggle_macro_definition() {
  if (in_message_) return;
  if (macro_defining_) {
    if (macro_index_ > 0) {
      show_mark(kMarkDefined);
      macro_length_ = macro_index_;
      show_timed_message(kEndMessage);
    } else {
      show_mark(kMarkNone);
      macro_length_ = 0;
      show_timed_message(kNoMacroMessage);
    }
  } else {
    show_mark(kMarkDefining);
    macro_index_ = 0;
    show_timed_message(kStartMessage);
  }
  // Only now: the key answering the start message is not recorded, and the one
  // answering the end message lands behind the macro's end, where it is never replayed.
  macro_defining_ = !macro_defining_;
}

// During a definition the replay would share the slot counter with the recording and
// run a mix of the old macro and the new: Alt+R does nothing there.
void KeyboardMacro::start_macro_replay() {
  if (macro_playing_ || macro_defining_ || in_message_) return;
  if (macro_length_ > 0) {
    show_mark(kMarkReplaying);
    macro_index_ = 0;
    macro_playing_ = true;
    saved_animation_delay_ = animation_delay_;
    animation_delay_ = 0;
  } else {
    show_timed_message(kNoMacroMessage);
  }
}

// Alt+D ends the definition and Alt+R does nothing in it: neither is stored. A key
// beyond the buffers' 200 slots is refused with the beep and not stored.
void KeyboardMacro::record_macro_key(const KeyEvent& key) {
  if (key == extended_key(scan::AltD) || key == extended_key(scan::AltR)) return;
  speaker_.beep();
  if (macro_index_ >= kMaxEvents) return;
  macro_chars_[static_cast<size_t>(macro_index_)] = low_byte(key.char_code);
  macro_scans_[static_cast<size_t>(macro_index_)] = low_byte(key.scan_code);
  ++macro_index_;
}

void KeyboardMacro::redraw_mark() {
  if (macro_defining_) {
    show_mark(kMarkDefining);
  } else if (macro_playing_) {
    show_mark(kMarkReplaying);
  } else if (macro_length_ > 0) {
    show_mark(kMarkDefined);
  }
}

KeyEvent KeyboardMacro::replay_macro_key() {
  if (!macro_playing_ || macro_index_ >= macro_length_) return {};
  const auto slot = static_cast<size_t>(macro_index_);
  const KeyEvent key{macro_chars_[slot], macro_scans_[slot]};
  ++macro_index_;
  if (macro_index_ >= macro_length_) stop_macro_replay();
  return key;
}

void KeyboardMacro::stop_macro_replay() {
  if (!macro_playing_) return;
  show_mark(kMarkDefined);
  macro_playing_ = false;
  animation_delay_ = saved_animation_delay_;
}

}  // namespace bl
