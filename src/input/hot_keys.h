#pragma once
#include "platform/key_event.h"

namespace bl {

// The calls the key wait makes "upwards": F1 opens help, Alt+D and Alt+R drive the
// keyboard macro, Alt+Backspace takes back the last change of the file. The program
// object installs the real handler; until then these keys are consumed and do nothing.
class HotKeyHandler {
 public:
  virtual ~HotKeyHandler() = default;
  virtual void show_help() {}
  virtual void toggle_macro_definition() {}
  virtual void start_macro_replay() {}
  virtual void undo_last_change() {}
  // Macro replay: while playing, the key wait takes its events from here.
  virtual bool macro_playing() { return false; }
  virtual KeyEvent replay_macro_key() { return {}; }
  // The user cancelled the operation the replay was running: the rest is not replayed.
  virtual void stop_macro_replay() {}
  // Macro recording: every event read while defining is handed over.
  virtual bool macro_defining() { return false; }
  virtual void record_macro_key(const KeyEvent&) {}
};

// The mouse as a second keyboard; the key wait asks it on every pass.
class MousePoller {
 public:
  virtual ~MousePoller() = default;
  // True when the mouse has an event; with consume the event is stored in last_key.
  virtual bool poll_mouse(bool consume, KeyEvent& last_key) = 0;
  // The event the last consuming poll took came from a button: a key of the same pass
  // must not be written over it.
  virtual bool took_click() const { return false; }
  // How soon the mouse needs another look without any input (a held button's click is
  // due); -1 when it does not.
  virtual int64_t look_again_within_ms() const { return -1; }
};

}  // namespace bl
