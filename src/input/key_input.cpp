#include "input/key_input.h"

#include "input/program_quit.h"
#include "input/wait_pass.h"
#include "platform/platform.h"
#include "display/screen.h"

namespace bl {

namespace {
constexpr int16_t kCtrlZ = 0x1A;
}

KeyInput::KeyInput(Platform& platform, Screen& screen, KeyHelpLine& keyhelp)
    : platform_(platform),
      screen_(screen),
      clock_line_(screen, platform.clock),
      countdown_(screen, platform.clock),
      busy_(keyhelp),
      logo_(screen, platform.clock) {}

void KeyInput::set_hot_keys(HotKeyHandler* handler) {
  hot_keys_ = handler ? handler : &default_hot_keys_;
}

void KeyInput::set_mouse(MousePoller* mouse) { mouse_ = mouse; }

// The terminal is brought up to date and the file caches are written out and dropped
// only when the program really waits, not while typed-ahead keys are taken.
void KeyInput::begin_blocking() {
  screen_.present();
  platform_.dos.at_key_wait();
}

bool KeyInput::poll_pass(bool consume, int timeout_ms) {
  end_at_safe_point();
  bool result = false;
  if (mouse_ != nullptr && mouse_->poll_mouse(consume, last_key_)) result = true;
  // A click taken in this pass is never written over: a key waiting now comes next.
  const bool click = consume && result && mouse_->took_click();
  int wait = result ? 0 : timeout_ms;
  // A held button's click falls due without any input: the mouse is looked at then.
  if (const int64_t look = mouse_ != nullptr ? mouse_->look_again_within_ms() : -1; look >= 0 && look < wait)
    wait = static_cast<int>(look) + 1;
  if (!click && platform_.keyboard.key_waiting(wait)) {
    if (consume) {
      // DOS reads the character first and the scan code only after a 0, so a plain key
      // leaves the scan code of a mouse event of the same pass in place.
      const KeyEvent k = platform_.keyboard.read_key();
      last_key_.char_code = k.char_code;
      if (k.char_code == 0) last_key_.scan_code = k.scan_code;
    }
    result = true;
  }
  clock_line_.update();
  return result;
}

bool KeyInput::poll_input(bool consume) {
  if (!consume) return poll_pass(false, 0);
  if (poll_pass(true, 0)) {
    screen_.present_if_due();
    return true;
  }
  begin_blocking();
  // One wake-up per clock second while nothing happens; each shows the new second.
  while (!poll_pass(true, idle_wait_ms(platform_.clock))) screen_.present();
  return true;
}

bool KeyInput::read_key_event() {
  if (!real_input_only_ && hot_keys_->macro_playing()) {
    last_key_ = hot_keys_->replay_macro_key();
    return true;
  }
  if (countdown_.active() && !countdown_.wait(*this)) {
    last_key_ = {};
    return false;
  }
  poll_input(true);
  if (hot_keys_->macro_defining()) hot_keys_->record_macro_key(last_key_);
  return true;
}

KeyEvent KeyInput::read_plain_key() {
  last_key_ = {};
  while (last_key_.char_code == 0 && last_key_.scan_code == 0) {
    if (!read_key_event()) last_key_ = {};
    take_suspend_key();
  }
  return last_key_;
}

// The three tests look at the scan code alone, in this order, on the same event.
void KeyInput::handle_hot_key() {
  if (last_key_.scan_code == scan::F1) {
    hot_keys_->show_help();
    last_key_ = {};
  }
  if (last_key_.scan_code == scan::AltD) {
    hot_keys_->toggle_macro_definition();
    last_key_ = {};
  }
  if (last_key_.scan_code == scan::AltR) {
    hot_keys_->start_macro_replay();
    last_key_ = {};
  }
}

void KeyInput::take_suspend_key() {
  if (last_key_.char_code != kCtrlZ) return;
  platform_.console.suspend();
  last_key_ = {};
}

int16_t KeyInput::get_key(CtrlZ ctrl_z) {
  last_key_ = {};
  while (last_key_.char_code + last_key_.scan_code == 0) {
    if (!read_key_event()) return 0;
    if (ctrl_z == CtrlZ::suspends) take_suspend_key();
    handle_hot_key();
    // Undo only where the program waits for a key, never in the Esc check of a long
    // operation that is still working on the file.
    if (last_key_.scan_code == scan::AltBackspace && last_key_.char_code == 0) {
      hot_keys_->undo_last_change();
      last_key_ = {};
    }
  }
  show_busy_line();
  return last_key_.char_code;
}

int16_t KeyInput::get_waiting_key() {
  last_key_ = {};
  if (!read_key_event()) return 0;
  take_suspend_key();
  handle_hot_key();
  show_busy_line();
  return last_key_.char_code;
}

}  // namespace bl
