#pragma once
#include <cstdint>

namespace bl {

class Clock;
class InputPoll;
class Screen;

// The timed key wait: a limit in seconds, counted down in the bottom right corner
// unless hidden.
class Countdown {
 public:
  Countdown(Screen& screen, Clock& clock) : screen_(screen), clock_(clock) {}

  void set(int16_t seconds, bool hide) {
    seconds_ = seconds;
    hidden_ = hide;
  }
  void clear() { set(0, true); }
  int16_t seconds() const { return seconds_; }
  bool hidden() const { return hidden_; }
  bool active() const { return seconds_ > 0; }
  // Waits for input or the limit; false when the limit ran out first.
  bool wait(InputPoll& input);

 private:
  Screen& screen_;
  Clock& clock_;
  int16_t seconds_ = 0;
  bool hidden_ = true;
};

}  // namespace bl
