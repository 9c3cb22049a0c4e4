#pragma once
#include <cstdint>

namespace bl {

// Local date and time as DOS reports them (functions 2Ah and 2Ch).
struct DateTime {
  int year = 1980;  // full year, e.g. 2026
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime now() = 0;
  // Seconds since 1970, for timed waits.
  virtual int64_t seconds() = 0;
  // Milliseconds until now() and seconds() show the next second (1 to 1000): how long
  // an idle wait may sleep without the clock on screen falling behind.
  virtual int ms_to_next_second() = 0;
  // Milliseconds on a steady clock, for pacing output during long work.
  virtual int64_t milliseconds() = 0;
  virtual void delay_ms(int ms) = 0;
};

}  // namespace bl
