#pragma once
#include <cstdint>

namespace bl {

// Driver coordinates of a DOS text-mode mouse driver: 8 x 8 pixels per character cell.
inline constexpr int kMousePixelsPerCell = 8;

// The mickey-to-pixel ratio the program starts with (mickeys per 8 pixels).
inline constexpr int16_t kDefaultMickeysX = 128;
inline constexpr int16_t kDefaultMickeysY = 64;

// Driver button bits.
inline constexpr uint16_t kMouseLeft = 1, kMouseRight = 2, kMouseMiddle = 4;

struct MouseState {
  uint16_t buttons = 0;  // 1 left, 2 right, 4 middle
  int16_t x = 0;         // position in driver pixels (8 per character cell)
  int16_t y = 0;
};

// The four functions of the DOS mouse driver (interrupt 33h) the program uses.
class MouseDriver {
 public:
  virtual ~MouseDriver() = default;
  virtual bool reset() = 0;                                   // function 0: driver present
  virtual MouseState position_and_buttons() = 0;              // function 3
  virtual void set_position(int16_t x, int16_t y) = 0;        // function 4
  virtual void set_mickey_ratio(int16_t h, int16_t v) = 0;    // function 0Fh
};

// The driver of a machine without a mouse: the reset says "absent".
class NoMouse final : public MouseDriver {
 public:
  bool reset() override { return false; }
  MouseState position_and_buttons() override { return {}; }
  void set_position(int16_t, int16_t) override {}
  void set_mickey_ratio(int16_t, int16_t) override {}
};

}  // namespace bl
