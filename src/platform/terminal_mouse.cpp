#include "platform/terminal_mouse.h"

#include <algorithm>

namespace bl {

namespace {

// The button code of an SGR report: bits 0-1 the button (3: none), 4, 8, 16 the
// modifiers, 32 motion, 64 the wheel, 128 the extra buttons.
constexpr int kSgrButtonMask = 3;
constexpr int kSgrNoButton = 3;
constexpr int kSgrLeft = 0;
constexpr int kSgrMiddle = 1;
constexpr int kSgrMotion = 32;
constexpr int kSgrWheel = 64;
constexpr int kSgrExtra = 128;

// Real cells beyond any terminal: a report of absurd size is taken as this far.
constexpr int kMaxRealCell = 10000;

}  // namespace

int64_t TerminalMouse::Axis::real_moved(int64_t cells) {
  remainder += cells * mickeys_per_cell * kMousePixelsPerCell;
  const int64_t pixels = remainder / ratio;  // truncated: the rest waits for more movement
  remainder -= pixels * ratio;
  return pixels;
}

void TerminalMouse::take(const MouseReport& report) {
  if (!present_) return;
  move_real(report.x, report.y);
  // The wheel and the extra buttons have no counterpart on a DOS mouse.
  if ((report.button & (kSgrWheel | kSgrExtra)) != 0) return;
  change_buttons(report);
}

void TerminalMouse::move_real(int x, int y) {
  x = std::clamp(x, 1, kMaxRealCell);
  y = std::clamp(y, 1, kMaxRealCell);
  if (have_real_) {
    state_.x = static_cast<int16_t>(
        std::clamp<int64_t>(state_.x + x_axis_.real_moved(x - real_x_), 0, kMaxX));
    state_.y = static_cast<int16_t>(
        std::clamp<int64_t>(state_.y + y_axis_.real_moved(y - real_y_), 0, kMaxY));
  }
  have_real_ = true;
  real_x_ = x;
  real_y_ = y;
}

void TerminalMouse::change_buttons(const MouseReport& report) {
  const int code = report.button & kSgrButtonMask;
  // Motion with nothing held: whatever release was lost, no button is down now.
  if (code == kSgrNoButton) {
    for (size_t i = 0; i < press_queries_.size(); ++i) release(i);
    return;
  }
  const size_t index = code == kSgrLeft ? kLeftIndex : code == kSgrMiddle ? kMiddleIndex : kRightIndex;
  const uint16_t bit = button_bit(index);
  const bool motion = (report.button & kSgrMotion) != 0;
  if (!motion && !report.press) {
    release(index);
    return;
  }
  if (!motion && (state_.buttons & bit) == 0) press_queries_[index] = kPressQueries;
  state_.buttons = static_cast<uint16_t>(state_.buttons | bit);
  deferred_release_ = static_cast<uint16_t>(deferred_release_ & ~bit);
}

// A press not yet reported often enough keeps its button down until it has been.
void TerminalMouse::release(size_t index) {
  const uint16_t bit = button_bit(index);
  if (press_queries_[index] > 0) {
    deferred_release_ = static_cast<uint16_t>(deferred_release_ | bit);
  } else {
    state_.buttons = static_cast<uint16_t>(state_.buttons & ~bit);
  }
}

MouseState TerminalMouse::position_and_buttons() {
  const MouseState answer = state_;
  for (size_t i = 0; i < press_queries_.size(); ++i) {
    if (press_queries_[i] == 0 || --press_queries_[i] > 0) continue;
    const uint16_t bit = button_bit(i);
    if ((deferred_release_ & bit) != 0) state_.buttons = static_cast<uint16_t>(state_.buttons & ~bit);
    deferred_release_ = static_cast<uint16_t>(deferred_release_ & ~bit);
  }
  return answer;
}

bool TerminalMouse::reset() {
  state_ = centre();
  press_queries_ = {};
  deferred_release_ = 0;
  set_mickey_ratio(kDefaultMickeysX, kDefaultMickeysY);
  return present_;
}

void TerminalMouse::set_position(int16_t x, int16_t y) {
  state_.x = std::clamp<int16_t>(x, 0, kMaxX);
  state_.y = std::clamp<int16_t>(y, 0, kMaxY);
}

// A ratio below 1 would stop or reverse the pointer: it counts as 1, the fastest.
void TerminalMouse::set_mickey_ratio(int16_t h, int16_t v) {
  x_axis_.ratio = std::max<int64_t>(h, 1);
  y_axis_.ratio = std::max<int64_t>(v, 1);
  x_axis_.remainder = 0;
  y_axis_.remainder = 0;
}

}  // namespace bl
