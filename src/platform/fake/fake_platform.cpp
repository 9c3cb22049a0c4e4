/*
 * Runs program code against scripted input in simulated time, without real waiting. Keyboard waits
 * move the shared FakeClock forward, so script pauses and timeouts cost fake milliseconds only. A
 * key read resets the idle and zero-timeout counters; passing either limit throws ScriptExhausted.
 */
#include "platform/fake/fake_platform.h"

#include <ctime>

namespace bl {

FakeClock::FakeClock() { set({2026, 12, 20, 9, 5, 7}); }

void FakeClock::set(const DateTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // timegm takes the fields as UTC and gmtime_r in now() reverses it, so the host's time zone
  // never shifts the date.
  ms_ = static_cast<int64_t>(timegm(&tm)) * 1000;
}

void FakeClock::advance_ms(int64_t ms) { ms_ += ms; }

DateTime FakeClock::now() {
  const std::time_t s = static_cast<std::time_t>(ms_ / 1000);
  std::tm tm{};
  gmtime_r(&s, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int64_t FakeClock::seconds() { return ms_ / 1000; }

void FakeClock::delay_ms(int ms) {
  ++delay_calls;
  if (ms > 0) {
    total_delay_ms += ms;
    ms_ += ms;
  }
}

bool ScriptedKeyboard::key_waiting(int timeout_ms) {
  if (on_poll) on_poll();
  return next_step_ready(timeout_ms);
}

bool ScriptedKeyboard::next_step_ready(int timeout_ms) {
  while (!script_.empty() && script_.front().idle_ms > 0) {
    Step& pause = script_.front();
    if (timeout_ms <= 0) {
      if (++zero_polls_ > 10'000'000) throw ScriptExhausted();
      return false;
    }
    // A 200 ms pause polled with a 50 ms timeout takes four calls, all false; the key behind it
    // shows at the fifth.
    const int spent = std::min(timeout_ms, pause.idle_ms);
    clock_.advance_ms(spent);
    pause.idle_ms -= spent;
    if (pause.idle_ms == 0) script_.pop_front();
    return false;
  }
  if (!script_.empty()) return true;
  if (timeout_ms <= 0) {
    // A loop that only looks and never waits would spin for ever on an empty script.
    if (++zero_polls_ > 10'000'000) throw ScriptExhausted();
    return false;
  }
  clock_.advance_ms(timeout_ms);
  idle_spent_ms_ += timeout_ms;
  if (idle_spent_ms_ > idle_limit_ms) throw ScriptExhausted();
  return false;
}

KeyEvent ScriptedKeyboard::read_key() {
  // Skips on_poll, which key_waiting alone calls. On an empty script the default limit of 120000
  // ms ends this loop by exception at the 2401st pass.
  while (!next_step_ready(50)) {
  }
  const KeyEvent e = script_.front().key;
  script_.pop_front();
  ++reads;
  idle_spent_ms_ = 0;
  zero_polls_ = 0;
  return e;
}

MouseState ScriptedMouse::position_and_buttons() {
  if (!states_.empty()) {
    current = states_.front();
    states_.pop_front();
  }
  return current;
}

void ScriptedMouse::set_position(int16_t x, int16_t y) {
  current.x = x;
  current.y = y;
  set_positions.push_back({current.buttons, x, y});
}

}  // namespace bl
