#pragma once
#include <cstdint>

#include "input/hot_keys.h"
#include "platform/key_event.h"

namespace bl {

class Clock;
class MouseDriver;

// The mouse parameters where the settings keep them. The buttons' keys and the left
// button are read at every poll, so a change takes effect at once. A key value above 0
// is a character, -s the extended key with scan code s.
struct MouseSettings {
  int16_t& mickeys_per_pixel_x;
  int16_t& mickeys_per_pixel_y;
  int16_t& left_button;   // the driver's button that counts as the left one: 1, or 2
  int16_t& button_key_1;  // left button
  int16_t& button_key_2;  // the other (right) button
  int16_t& button_key_4;  // middle button
};

// The mouse as a second keyboard: moving it gives one arrow key per poll (vertical
// wins), its buttons give their configured keys, one per click however long held.
// Movement is counted in cells, from a cell size measured when the driver is set up;
// the pointer is put back to the centre whenever it comes near an edge, so that it can
// always move further in every direction.
//
// A click is given at its release, or while the button is still held once kClickHoldMs
// have passed since the press: waiting for a release would stop the keys and the clock,
// and a terminal may lose the release report. The buttons seen from the press on count
// together, so two buttons held at once give no key; no button word gives a key without
// a press seen first. Movement while a click is pending comes with the click, as one
// event (the button's key wins, as when both happen in one poll).
class Mouse final : public MousePoller {
 public:
  static constexpr int16_t kDefaultLeftButton = 1;
  static constexpr int16_t kDefaultKey1 = 0x0D;       // Enter
  static constexpr int16_t kDefaultKey2 = 0x1B;       // Esc
  static constexpr int16_t kDefaultKey4 = -scan::F1;  // help

  // A button held this long gives its key without waiting for the release.
  static constexpr int64_t kClickHoldMs = 500;

  Mouse(MouseDriver& driver, Clock& clock, const MouseSettings& settings);

  // At start-up, and again after the sensitivity changed. Each of the six settings
  // still 0 gets its default, and a left button other than 1 or 2 becomes 1: every
  // option stands on its own.
  void init_mouse();
  bool poll_mouse(bool consume, KeyEvent& last_key) override;
  int64_t look_again_within_ms() const override;
  bool took_click() const override { return took_click_; }

  // The driver answered the reset; frames carry the mouse mark then.
  bool has_mouse() const { return has_mouse_; }

  int16_t pointer_column() const { return pointer_column_; }
  int16_t pointer_row() const { return pointer_row_; }

 private:
  int16_t cell_of(int16_t pixels, float cell_size) const;
  KeyEvent movement_key(int16_t column, int16_t row) const;
  int16_t button_key(uint16_t buttons) const;
  void follow_buttons(uint16_t buttons);
  void recentre_near_edge();

  // A press being followed: the buttons seen since, and when it began.
  struct Press {
    bool held = false;       // a button is down
    bool given = false;      // its click was ready before the release (held long)
    uint16_t buttons = 0;    // every button seen down since the press
    int64_t since_ms = 0;
  };

  MouseDriver& driver_;
  Clock& clock_;
  MouseSettings settings_;
  bool has_mouse_ = false;
  float cell_width_ = 0;
  float cell_height_ = 0;
  int16_t pointer_column_ = 0;
  int16_t pointer_row_ = 0;
  bool track_horizontal_ = true;
  bool track_vertical_ = true;
  Press press_;
  uint16_t click_ = 0;  // the buttons of a finished click whose key is not yet taken
  bool click_ready_ = false;
  bool took_click_ = false;
};

}  // namespace bl
