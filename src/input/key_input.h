#pragma once
#include <cstdint>
#include <string>

#include "input/hot_keys.h"
#include "platform/key_event.h"

namespace bl {

struct Ui;

// Every key the program reads passes through get_key: it polls keyboard and mouse,
// keeps the clock in the main window's top border current, runs timed waits with the
// countdown, and consumes the hot keys F1, Alt+D and Alt+R.
class KeyInput {
 public:
  explicit KeyInput(Ui& ui);

  int16_t get_key();
  bool poll_input(bool consume);
  bool read_key_event();
  void set_key_timeout(int16_t seconds, bool hide);
  void clear_key_timeout();
  void show_busy_line();
  void enter_key_wait();
  void leave_key_wait();
  void update_clock();
  void redraw_clock();
  // Writes the last `width` decimal digits of value over the start of dest (no terminator).
  static void format_digits(int width, bool blank_zeros, char* dest, int value);
  // Six digits (year, month, day, two each) to eight characters in date_order.
  std::string arrange_date(const char* digits) const;
  void wait_key_animated();

  void set_hot_keys(HotKeyHandler* handler);
  void set_mouse(MousePoller* mouse);
  // The logo animation's delay in ms; points at the settings once the program is wired.
  void set_animation_delay_source(int16_t* delay) { animation_delay_ = delay; }
  int16_t animation_delay() const { return *animation_delay_; }

  KeyEvent last_key;
  int16_t key_timeout = 0;
  bool hide_countdown = true;
  bool busy_notice = false;
  int16_t shown_second = 0;
  int16_t shown_minute = 0;
  int16_t date_order = 1;
  char date_separator = '-';

 private:
  Ui& ui_;
  HotKeyHandler default_hot_keys_;
  HotKeyHandler* hot_keys_ = &default_hot_keys_;
  MousePoller* mouse_ = nullptr;
  int16_t own_animation_delay_ = 25;
  int16_t* animation_delay_ = &own_animation_delay_;
  static constexpr int kBusyCapacity = 10;
  void begin_blocking();
  bool poll_pass(bool consume, int timeout_ms);
  bool timed_wait();
  int next_random();
  bool logo_present() const;
  void animation_pause();
  void wear_logo_row(int row);

  bool busy_stack_[kBusyCapacity] = {};
  int busy_depth_ = 0;
  uint32_t random_state_ = 1;
};

}  // namespace bl
