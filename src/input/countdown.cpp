/*
 * Waits for input until a deadline, showing the remaining time in the corner cell and restoring
 * that cell at the end. The input is only looked at, so the caller still has to take it.
 */
#include "input/countdown.h"

#include "input/input_poll.h"
#include "input/wait_pass.h"
#include "platform/clock.h"
#include "display/screen.h"

namespace bl {

bool Countdown::wait(InputPoll& input) {
  Screen& s = screen_;
  int64_t deadline = clock_.seconds() + seconds_;
  const uint8_t saved_ch = s.get_char(80, 25);
  const uint8_t saved_attr = s.get_attr(80, 25);
  int64_t handled = -1;
  bool blocking = false;
  // The first pass does not sleep, so typed-ahead input returns before begin_blocking.
  while (deadline > 0 && !input.poll_pass(false, blocking ? idle_wait_ms(clock_) : 0)) {
    if (!blocking) {
      blocking = true;
      input.begin_blocking();
    }
    const int64_t t = clock_.seconds();
    const int64_t remaining = deadline - t;
    if (remaining <= 0) {
      // Zero marks the limit as run out, for the loop and the result.
      deadline = 0;
    } else if (t != handled) {
      handled = t;
      if (!hidden_) {
        // Digits for the last 9 seconds; before that two half blocks alternate each second.
        const uint8_t ch = remaining < 10 ? static_cast<uint8_t>('0' + remaining)
                                          : (t % 2 ? 0xDC : 0xDF);
        s.put_cell(80, 25, 0x0F, ch);
      }
    }
    s.present_if_due();
  }
  if (!hidden_) {
    s.put_char(80, 25, saved_ch);
    s.put_attr_raw(80, 25, saved_attr);
  }
  return deadline != 0;
}

}  // namespace bl
