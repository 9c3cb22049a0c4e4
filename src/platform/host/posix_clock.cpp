#include <time.h>

#include <ctime>

#include "platform/host/posix_dos.h"

namespace bl {

namespace {

// One clock for the time shown and for the wait until its next second (time() may run
// on a coarser clock that turns its second a few milliseconds late).
timespec wall_clock() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts;
}

}  // namespace

DateTime PosixClock::now() {
  const std::time_t t = wall_clock().tv_sec;
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int64_t PosixClock::seconds() { return static_cast<int64_t>(wall_clock().tv_sec); }

int PosixClock::ms_to_next_second() { return 1000 - static_cast<int>(wall_clock().tv_nsec / 1'000'000); }

int64_t PosixClock::milliseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

void PosixClock::delay_ms(int ms) {
  if (ms <= 0) return;
  timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1'000'000};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace bl
