#pragma once
#include <cstdint>

namespace bl {

class Clock;
class ClockLine;
class InputPoll;
class Screen;

// The start screen's logo wearing away while the program waits for the first key.
class LogoAnimation {
 public:
  LogoAnimation(Screen& screen, Clock& clock) : screen_(screen), clock_(clock) {}

  // The delay in ms; points at the settings once the program is wired.
  void set_delay_source(int16_t* delay) { delay_ = delay; }
  int16_t delay() const { return *delay_; }
  // Runs until a key waits (left unread) or the logo is gone.
  void run(InputPoll& input, ClockLine& clock_line);

 private:
  int next_random();
  bool logo_present() const;
  void pause();
  void wear_row(int row);

  Screen& screen_;
  Clock& clock_;
  int16_t own_delay_ = 25;
  int16_t* delay_ = &own_delay_;
  uint32_t random_state_ = 1;
};

}  // namespace bl
