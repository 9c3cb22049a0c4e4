/*
 * Wears the logo away cell by cell until input waits or its last column is clear. After dropping
 * input already waiting, each pass of run updates the clock, blinks a mark and lets wear_row work
 * on one random row.
 */
#include "input/logo_animation.h"

#include "input/clock_line.h"
#include "input/input_poll.h"
#include "platform/clock.h"
#include "display/screen.h"

namespace bl {

namespace {

constexpr int kLogoTop = 18;
constexpr int kLogoBottom = 23;
constexpr int kLogoRight = 77;

}  // namespace

// The unsigned state wraps on overflow; the result lies in 0..32767.
int LogoAnimation::next_random() {
  random_state_ = random_state_ * 214013u + 2531011u;
  return static_cast<int>((random_state_ >> 16) & 0x7FFF);
}

// Testing the last column is enough: wear_row takes cells from the left, so that one goes last.
bool LogoAnimation::logo_present() const {
  for (int y = kLogoTop; y <= kLogoBottom; ++y)
    if (screen_.get_char(kLogoRight, y) >= 0x80) return true;
  return false;
}

// Shows the change, then pauses; the animation is the only drawing that waits on time.
void LogoAnimation::pause() {
  screen_.present();
  clock_.delay_ms(delay());
}

// Wears one cell of one logo row away: sparks and stars burn out, shades flare up.
void LogoAnimation::wear_row(int row) {
  Screen& s = screen_;
  for (int x = 4; x <= kLogoRight; ++x) {
    const uint8_t c = s.get_char(x, row);
    if (c == 0x0F) {
      s.put_char(x, row, 0xB2);
    } else if (c == '*') {
      s.put_char(x, row, ' ');
    } else if (c == 0xB0 || c == 0xB1) {
      s.put_char(x, row, 0x0F);
      pause();
      s.put_char(x, row, 0xB2);
      // Flips the intensity bit: 0x07 becomes 0x0F.
      s.put_attr(x, row, static_cast<uint8_t>(s.get_attr(x, row) ^ 0x08));
      return;
    } else if ((c >= 0xDB && c <= 0xE0) || c == 0xFF) {
      s.put_char(x, row, '*');
      pause();
      s.put_char(x, row, ' ');
      return;
    }
  }
}

void LogoAnimation::run(InputPoll& input, ClockLine& clock_line) {
  // A delay of zero or less turns the animation off and leaves waiting input unread.
  if (delay() <= 0) return;
  while (input.poll_input(false)) input.poll_input(true);
  Screen& s = screen_;
  s.put_attr(6, 19, static_cast<uint8_t>((s.get_attr(6, 19) & 0xF0) + 0x0C));
  for (;;) {
    const bool logo = logo_present();
    clock_line.update();
    // Looks without consuming, so the key that ends the animation stays for the caller.
    if (input.poll_input(false) || !logo) return;
    s.put_char(6, 19, 0x16);
    pause();
    s.put_char(6, 19, ' ');
    // Scales the random number to 0..5: 16384 gives 3, so row 21.
    wear_row(kLogoTop + next_random() * 6 / 32768);
  }
}

}  // namespace bl
