#pragma once
#include <cstdint>
#include <string>

#include "input/busy_notice.h"
#include "input/clock_line.h"
#include "input/countdown.h"
#include "input/hot_keys.h"
#include "input/input_poll.h"
#include "input/logo_animation.h"
#include "platform/key_event.h"

namespace bl {

class KeyHelpLine;
struct Platform;
class Screen;

// Every key the program reads passes through get_key: it polls keyboard and mouse,
// keeps the clock in the main window's top border current, runs timed waits with the
// countdown, and consumes the hot keys F1, Alt+D and Alt+R, and Ctrl+Z where it is no
// data. The clock, the countdown, the busy notice and the logo animation are parts of
// their own.
//
// Every key wait is a safe point: no change to the file is half done while the program
// waits for a key (the hard-error prompt reads the keyboard itself), so a signal that
// asked the program to end ends it there (ProgramAborted), before any key is taken.
class KeyInput : private InputPoll {
 public:
  KeyInput(Platform& platform, Screen& screen, KeyHelpLine& keyhelp);

  // Ctrl+Z suspends the program (the terminal goes back to the shell until it is
  // continued) unless the caller takes it as a character (1Ah typed as data).
  enum class CtrlZ { suspends, is_data };
  int16_t get_key(CtrlZ ctrl_z = CtrlZ::suspends);
  // One event that is already waiting, the hot keys handled as get_key does; returns
  // its character, or 0 for an extended key or when a hot key took the event (help
  // closed, say): the caller goes on at once instead of waiting for another key.
  int16_t get_waiting_key();
  bool poll_input(bool consume) override;
  bool read_key_event();
  // The next event with no hot key taken: from a macro, or the keyboard within the
  // timed wait (an expired wait gives none and is read again).
  KeyEvent read_plain_key();
  const KeyEvent& last_key() const { return last_key_; }

  void set_key_timeout(int16_t seconds, bool hide) { countdown_.set(seconds, hide); }
  void clear_key_timeout() { countdown_.clear(); }
  int16_t key_timeout() const { return countdown_.seconds(); }
  bool countdown_hidden() const { return countdown_.hidden(); }

  void set_busy_notice(bool on) { busy_.set(on); }
  bool busy_notice() const { return busy_.on(); }
  void show_busy_line() { busy_.show(); }
  void enter_key_wait() { busy_.enter_key_wait(); }
  void leave_key_wait() { busy_.leave_key_wait(); }

  void update_clock() { clock_line_.update(); }
  void redraw_clock() { clock_line_.redraw(); }
  ClockLine& clock_line() { return clock_line_; }

  void wait_key_animated() { logo_.run(*this, clock_line_); }
  void set_animation_delay_source(int16_t* delay) { logo_.set_delay_source(delay); }
  int16_t animation_delay() const { return logo_.delay(); }

  void set_hot_keys(HotKeyHandler* handler);
  void set_mouse(MousePoller* mouse);

  // While one lives, the key wait reads the keyboard and the mouse even when a macro
  // is being replayed: the Esc check of a long operation must see what the user types,
  // not take the replay's next events. Nests.
  class RealInputOnly {
   public:
    explicit RealInputOnly(KeyInput& keys) : keys_(keys), was_(keys.real_input_only_) {
      keys.real_input_only_ = true;
    }
    ~RealInputOnly() { keys_.real_input_only_ = was_; }
    RealInputOnly(const RealInputOnly&) = delete;
    RealInputOnly& operator=(const RealInputOnly&) = delete;

   private:
    KeyInput& keys_;
    bool was_;
  };
  bool macro_playing() { return hot_keys_->macro_playing(); }
  void stop_macro_replay() { hot_keys_->stop_macro_replay(); }

 private:
  void handle_hot_key();
  void begin_blocking() override;
  // Ctrl+Z in last_key_: the program is suspended and the key is gone.
  void take_suspend_key();
  bool poll_pass(bool consume, int timeout_ms) override;

  Platform& platform_;
  Screen& screen_;
  KeyEvent last_key_;
  ClockLine clock_line_;
  Countdown countdown_;
  BusyNotice busy_;
  LogoAnimation logo_;
  HotKeyHandler default_hot_keys_;
  HotKeyHandler* hot_keys_ = &default_hot_keys_;
  MousePoller* mouse_ = nullptr;
  bool real_input_only_ = false;
};

}  // namespace bl
