#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/speaker.h"

namespace bl {

// Test doubles of the platform: an in-memory screen, scripted keys, a fake clock and
// date, a scripted mouse and a speaker that counts. Files are real (a temporary
// directory behind the POSIX Dos), so they have no double here.

class FakeClock final : public Clock {
 public:
  // 2026-12-20 09:05:07 unless set otherwise.
  FakeClock();
  void set(const DateTime& t);
  void advance_ms(int64_t ms);
  DateTime now() override;
  int64_t seconds() override;
  int ms_to_next_second() override { return 1000 - static_cast<int>(ms_ % 1000); }
  int64_t milliseconds() override { return ms_; }
  void delay_ms(int ms) override;

  int64_t total_delay_ms = 0;
  int delay_calls = 0;

 private:
  int64_t ms_ = 0;  // milliseconds since 1970, as local time
};

class FakeConsole final : public Console {
 public:
  uint16_t equipment_word() override { return monochrome ? 0x0030 : 0x0020; }
  bool ega_present() override { return ega; }
  void present(const VideoMemory& video) override {
    ++present_count;
    last_presented = video;
  }
  void suspend() override { ++suspend_count; }

  bool monochrome = false;
  bool ega = true;
  int present_count = 0;
  int suspend_count = 0;
  VideoMemory last_presented;
};

// Thrown by the scripted keyboard when a test's key script has run out and the program
// keeps waiting: the scenario is over. It never reaches the program's own logic.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("key script exhausted") {}
};

class ScriptedKeyboard final : public Keyboard {
 public:
  explicit ScriptedKeyboard(FakeClock& clock) : clock_(clock) {}

  void push(KeyEvent e) { script_.push_back({e, 0}); }
  void push_char(int ch) { push(plain_key(ch)); }
  void push_scan(int sc) { push(extended_key(sc)); }
  void push_text(const std::string& text) {
    for (unsigned char c : text) push_char(c);
  }
  // No key for ms milliseconds of fake time.
  void push_idle(int ms) { script_.push_back({{}, ms}); }
  size_t pending() const { return script_.size(); }

  bool key_waiting(int timeout_ms) override;
  KeyEvent read_key() override;

  // Called each time the program asks whether a key waits, before the answer: a test
  // watches the screen as every key wait shows it.
  std::function<void()> on_poll;

  // Fake time the program may wait on an empty script before the scenario ends.
  int64_t idle_limit_ms = 120000;
  int reads = 0;

 private:
  struct Step {
    KeyEvent key;
    int idle_ms;  // > 0: a pause instead of a key
  };
  bool next_step_ready(int timeout_ms);

  FakeClock& clock_;
  std::deque<Step> script_;
  int64_t idle_spent_ms_ = 0;
  int64_t zero_polls_ = 0;
};

class ScriptedMouse final : public MouseDriver {
 public:
  bool reset() override { return present; }
  MouseState position_and_buttons() override;
  void set_position(int16_t x, int16_t y) override;
  void set_mickey_ratio(int16_t h, int16_t v) override {
    ratio_h = h;
    ratio_v = v;
  }
  // Each queued state is answered by one position query; the last one then stays.
  void push(MouseState s) { states_.push_back(s); }

  bool present = false;
  MouseState current{0, 320, 100};
  int16_t ratio_h = 0, ratio_v = 0;
  std::vector<MouseState> set_positions;

 private:
  std::deque<MouseState> states_;
};

class CountingSpeaker final : public Speaker {
 public:
  void tone(int hz, int ms) override {
    ++beeps;
    last_hz = hz;
    last_ms = ms;
  }
  int beeps = 0;
  int last_hz = 0;
  int last_ms = 0;
};

}  // namespace bl
