#include "input/key_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "screen/ui.h"

namespace bl {

namespace {

// How long one pass of a waiting loop sleeps on the keyboard: short enough for the
// clock and the countdown, long enough not to spin a core.
constexpr int kWaitMs = 25;

constexpr int kClockRow = 1;
constexpr int kDateColumn = 59;
constexpr int kTimeColumn = 68;
constexpr int kSecondColumn = 74;

constexpr int kLogoTop = 18;
constexpr int kLogoBottom = 23;
constexpr int kLogoRight = 77;

}  // namespace

KeyInput::KeyInput(Ui& ui) : ui_(ui) {}

void KeyInput::set_hot_keys(HotKeyHandler* handler) {
  hot_keys_ = handler ? handler : &default_hot_keys_;
}

void KeyInput::set_mouse(MousePoller* mouse) { mouse_ = mouse; }

// The terminal is brought up to date and the file caches are written out and dropped
// only when the program really waits, not while typed-ahead keys are taken.
void KeyInput::begin_blocking() {
  ui_.screen.present();
  ui_.platform.dos.at_key_wait();
}

bool KeyInput::poll_pass(bool consume, int timeout_ms) {
  bool result = false;
  if (mouse_ != nullptr && mouse_->poll_mouse(consume, last_key)) result = true;
  if (ui_.platform.keyboard.key_waiting(result ? 0 : timeout_ms)) {
    if (consume) {
      // DOS reads the character first and the scan code only after a 0, so a plain key
      // leaves the scan code of a mouse event of the same pass in place.
      const KeyEvent k = ui_.platform.keyboard.read_key();
      last_key.char_code = k.char_code;
      if (k.char_code == 0) last_key.scan_code = k.scan_code;
    }
    result = true;
  }
  update_clock();
  return result;
}

bool KeyInput::poll_input(bool consume) {
  if (!consume) return poll_pass(false, 0);
  if (poll_pass(true, 0)) {
    ui_.screen.present_if_due();
    return true;
  }
  begin_blocking();
  while (!poll_pass(true, kWaitMs)) ui_.screen.present_if_due();
  return true;
}

bool KeyInput::timed_wait() {
  Clock& clock = ui_.platform.clock;
  Screen& s = ui_.screen;
  int64_t deadline = clock.seconds() + key_timeout;
  const uint8_t saved_ch = s.get_char(80, 25);
  const uint8_t saved_attr = s.get_attr(80, 25);
  int64_t handled = -1;
  bool blocking = false;
  while (deadline > 0 && !poll_pass(false, blocking ? kWaitMs : 0)) {
    if (!blocking) {
      blocking = true;
      begin_blocking();
    }
    const int64_t t = clock.seconds();
    const int64_t remaining = deadline - t;
    if (remaining <= 0) {
      deadline = 0;
    } else if (t != handled) {
      handled = t;
      if (!hide_countdown) {
        const uint8_t ch = remaining < 10 ? static_cast<uint8_t>('0' + remaining)
                                          : (t % 2 ? 0xDC : 0xDF);
        s.put_cell(80, 25, 0x0F, ch);
      }
    }
    s.present_if_due();
  }
  if (!hide_countdown) {
    s.put_char(80, 25, saved_ch);
    s.put_attr_raw(80, 25, saved_attr);
  }
  if (deadline == 0) {
    last_key = {};
    return false;
  }
  return true;
}

bool KeyInput::read_key_event() {
  if (hot_keys_->macro_playing()) {
    last_key = hot_keys_->replay_macro_key();
    return true;
  }
  if (key_timeout > 0 && !timed_wait()) return false;
  poll_input(true);
  if (hot_keys_->macro_defining()) hot_keys_->record_macro_key(last_key);
  return true;
}

int16_t KeyInput::get_key() {
  last_key = {};
  while (last_key.char_code + last_key.scan_code == 0) {
    if (!read_key_event()) return 0;
    if (last_key.scan_code == scan::F1) {
      hot_keys_->show_help();
      last_key = {};
    }
    if (last_key.scan_code == scan::AltD) {
      hot_keys_->toggle_macro_definition();
      last_key = {};
    }
    if (last_key.scan_code == scan::AltR) {
      hot_keys_->start_macro_replay();
      last_key = {};
    }
  }
  show_busy_line();
  return last_key.char_code;
}

void KeyInput::set_key_timeout(int16_t seconds, bool hide) {
  key_timeout = seconds;
  hide_countdown = hide;
}

void KeyInput::clear_key_timeout() {
  key_timeout = 0;
  hide_countdown = true;
}

void KeyInput::show_busy_line() {
  if (busy_notice) ui_.messages.show_keyhelp(kPleaseWait);
}

// Nesting deeper than the stack is counted but not saved; the flag stays clear there.
void KeyInput::enter_key_wait() {
  if (busy_depth_ < kBusyCapacity) busy_stack_[busy_depth_] = busy_notice;
  ++busy_depth_;
  busy_notice = false;
}

void KeyInput::leave_key_wait() {
  if (busy_depth_ == 0) return;
  --busy_depth_;
  if (busy_depth_ < kBusyCapacity) busy_notice = busy_stack_[busy_depth_];
  show_busy_line();
}

void KeyInput::update_clock() {
  const DateTime now = ui_.platform.clock.now();
  if (now.second == shown_second) return;
  Screen& s = ui_.screen;
  shown_second = static_cast<int16_t>(now.second);
  char two[3] = "00";
  format_digits(2, false, two, now.second);
  s.put_chars(kSecondColumn, kClockRow, reinterpret_cast<const uint8_t*>(two), 2);
  if (now.minute == shown_minute) return;

  char digits[7] = "000000";
  format_digits(2, false, digits, now.year - 1900);
  format_digits(2, false, digits + 2, now.month);
  format_digits(2, false, digits + 4, now.day);
  const std::string date = arrange_date(digits);
  s.put_chars(kDateColumn, kClockRow, reinterpret_cast<const uint8_t*>(date.data()), 8);

  char time[6] = "00:00";
  format_digits(2, false, time, now.hour);
  format_digits(2, false, time + 3, now.minute);
  s.put_chars(kTimeColumn, kClockRow, reinterpret_cast<const uint8_t*>(time), 5);
  shown_minute = static_cast<int16_t>(now.minute);
}

void KeyInput::redraw_clock() {
  shown_second = 61;
  shown_minute = 61;
  update_clock();
}

void KeyInput::format_digits(int width, bool blank_zeros, char* dest, int value) {
  value = std::max(value, 0);
  if (value < 10000) value += 10000;
  char text[16];
  const int len = std::snprintf(text, sizeof text, "%d", value);
  if (blank_zeros)
    for (int i = 1; i < len && text[i] == '0'; ++i) text[i] = ' ';
  width = std::clamp(width, 0, len);
  std::memcpy(dest, text + len - width, static_cast<size_t>(width));
}

std::string KeyInput::arrange_date(const char* digits) const {
  const std::string yy(digits, 2), mm(digits + 2, 2), dd(digits + 4, 2);
  const char sep = date_separator;
  switch (date_order) {
    case 2: return dd + sep + mm + sep + yy;
    case 3: return yy + sep + mm + sep + dd;
    default: return mm + sep + dd + sep + yy;
  }
}

int KeyInput::next_random() {
  random_state_ = random_state_ * 214013u + 2531011u;
  return static_cast<int>((random_state_ >> 16) & 0x7FFF);
}

bool KeyInput::logo_present() const {
  for (int y = kLogoTop; y <= kLogoBottom; ++y)
    if (ui_.screen.get_char(kLogoRight, y) >= 0x80) return true;
  return false;
}

// Shows the change, then pauses; the animation is the only drawing that waits on time.
void KeyInput::animation_pause() {
  ui_.screen.present();
  ui_.platform.clock.delay_ms(animation_delay());
}

// Wears one cell of one logo row away: sparks and stars burn out, shades flare up.
void KeyInput::wear_logo_row(int row) {
  Screen& s = ui_.screen;
  for (int x = 4; x <= kLogoRight; ++x) {
    const uint8_t c = s.get_char(x, row);
    if (c == 0x0F) {
      s.put_char(x, row, 0xB2);
    } else if (c == '*') {
      s.put_char(x, row, ' ');
    } else if (c == 0xB0 || c == 0xB1) {
      s.put_char(x, row, 0x0F);
      animation_pause();
      s.put_char(x, row, 0xB2);
      s.put_attr(x, row, static_cast<uint8_t>(s.get_attr(x, row) ^ 0x08));
      return;
    } else if ((c >= 0xDB && c <= 0xE0) || c == 0xFF) {
      s.put_char(x, row, '*');
      animation_pause();
      s.put_char(x, row, ' ');
      return;
    }
  }
}

void KeyInput::wait_key_animated() {
  if (animation_delay() <= 0) return;
  while (poll_input(false)) poll_input(true);
  Screen& s = ui_.screen;
  s.put_attr(6, 19, static_cast<uint8_t>((s.get_attr(6, 19) & 0xF0) + 0x0C));
  for (;;) {
    const bool logo = logo_present();
    update_clock();
    if (poll_input(false) || !logo) return;
    s.put_char(6, 19, 0x16);
    animation_pause();
    s.put_char(6, 19, ' ');
    wear_logo_row(kLogoTop + next_random() * 6 / 32768);
  }
}

}  // namespace bl
