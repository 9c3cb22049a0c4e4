#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/key_event.h"

namespace bl {

class KeyInput;
class MessagePrompt;
class Screen;
class Speaker;

// The one keyboard macro: Alt+D starts recording every key event read (keyboard or
// mouse, each acknowledged by a beep) and ends it again; Alt+R replays the recording,
// so every screen receives the events as if typed. A two-character mark at columns
// 78-79 of row 1 shows the state; the messages close by themselves after 5 seconds.
class KeyboardMacro {
 public:
  static constexpr int kMaxEvents = 200;
  static constexpr int16_t kMessageSeconds = 5;
  static constexpr int kMarkColumn = 78;
  static constexpr int kMarkRow = 1;

  // animation_delay is the setting the replay turns off while it runs.
  KeyboardMacro(Screen& screen, Speaker& speaker, KeyInput& keys, MessagePrompt& messages,
                int16_t& animation_delay);

  void toggle_macro_definition();
  void start_macro_replay();
  void record_macro_key(const KeyEvent& key);
  KeyEvent replay_macro_key();
  // Ends a replay before its last event (Esc Esc during a long operation).
  void stop_macro_replay();
  // The mark again after the main window was redrawn: MD, MR, M√, or the plain border.
  void redraw_mark();

  bool macro_defining() const { return macro_defining_; }
  bool macro_playing() const { return macro_playing_; }
  int16_t macro_length() const { return macro_length_; }

 private:
  void show_mark(std::string_view utf8);
  void show_timed_message(std::string_view text);

  Screen& screen_;
  Speaker& speaker_;
  KeyInput& keys_;
  MessagePrompt& messages_;
  int16_t& animation_delay_;

  bool macro_defining_ = false;
  bool macro_playing_ = false;
  bool in_message_ = false;  // one of the macro's own messages is waiting
  int16_t macro_index_ = 0;
  int16_t macro_length_ = 0;
  std::array<uint8_t, kMaxEvents> macro_chars_{};
  std::array<uint8_t, kMaxEvents> macro_scans_{};
  int16_t saved_animation_delay_ = 0;
};

}  // namespace bl
