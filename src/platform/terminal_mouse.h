#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/key_decoder.h"
#include "platform/mouse_driver.h"
#include "platform/video_memory.h"

namespace bl {

// The mouse driver of a terminal that reports the mouse (SGR reports with motion). A
// terminal cannot move the real pointer, so the driver keeps a virtual one: it moves by
// the real pointer's movement, scaled by the mickey ratio, and "set position" moves the
// virtual pointer alone. One cell of real movement counts as kDefaultMickeysX mickeys
// across and kDefaultMickeysY down, so the program's default ratio moves the virtual
// pointer cell for cell with the real one; a larger ratio moves it more slowly.
//
// A press is reported by at least kPressQueries position queries, even when its release
// came in the same read: the program polls between reads, and a quick click must not
// fall between two polls (one look, then the poll that takes the event).
//
// Pure: reports go in through take(), the four functions answer from the state.
class TerminalMouse final : public MouseDriver {
 public:
  // present: the terminal reports the mouse; otherwise the reset says "absent".
  explicit TerminalMouse(bool present) : present_(present) {}

  // One report as the key decoder handed it out.
  void take(const MouseReport& report);

  bool reset() override;
  MouseState position_and_buttons() override;
  void set_position(int16_t x, int16_t y) override;
  void set_mickey_ratio(int16_t h, int16_t v) override;

  // The pointer stays on the 80 x 25 screen, as a DOS driver keeps it.
  static constexpr int kMaxX = kScreenColumns * kMousePixelsPerCell - 1;
  static constexpr int kMaxY = kScreenRows * kMousePixelsPerCell - 1;

 private:
  static constexpr int kPressQueries = 2;
  // Buttons by index, in the order of the driver's bits 1, 2 and 4.
  static constexpr size_t kLeftIndex = 0, kRightIndex = 1, kMiddleIndex = 2, kButtons = 3;

  // One axis: real cells in, virtual pixels out, the fraction of a pixel kept.
  struct Axis {
    int64_t mickeys_per_cell;
    int64_t ratio;          // mickeys per 8 pixels
    int64_t remainder = 0;  // in mickeys x 8, below one pixel's worth
    int64_t real_moved(int64_t cells);  // the virtual pixels the movement gives
  };

  static MouseState centre() { return {0, (kMaxX + 1) / 2, (kMaxY + 1) / 2}; }
  void move_real(int x, int y);
  void change_buttons(const MouseReport& report);
  void release(size_t index);
  static uint16_t button_bit(size_t index) { return static_cast<uint16_t>(1u << index); }

  bool present_;
  MouseState state_ = centre();
  Axis x_axis_{kDefaultMickeysX, kDefaultMickeysX};
  Axis y_axis_{kDefaultMickeysY, kDefaultMickeysY};
  // Per button: queries still owed to the last press, and a release waiting for them.
  std::array<int, kButtons> press_queries_{};
  uint16_t deferred_release_ = 0;
  bool have_real_ = false;  // the real pointer's last cell is known
  int real_x_ = 0, real_y_ = 0;
};

}  // namespace bl
