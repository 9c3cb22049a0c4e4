#include "input/mouse.h"

#include <algorithm>
#include <limits>

#include "platform/clock.h"
#include "platform/mouse_driver.h"

namespace bl {

namespace {

// The reset puts the pointer in the middle of the screen, 40 columns and 12.5 rows in.
constexpr float kResetColumns = 40.0f;
constexpr float kResetRows = 12.5f;
// Where the re-centring puts it: the middle of cell 40, 12.
constexpr float kCentreColumns = 40.5f;
constexpr float kCentreRows = 12.5f;
constexpr int16_t kCentreColumn = 40;
constexpr int16_t kCentreRow = 12;
// The pointer cells that need no re-centring (0-based).
constexpr int16_t kFirstColumn = 2, kLastColumn = 78;
constexpr int16_t kFirstRow = 2, kLastRow = 23;

// A driver that reports no position after its reset would give no cell size: the
// cells of a DOS text-mode driver then.
float cell_size(int16_t pixels, float cells) {
  return pixels > 0 ? static_cast<float>(pixels) / cells : static_cast<float>(kMousePixelsPerCell);
}

// Driver pixels from a cell position, kept within what the driver can take.
int16_t to_pixels(float pixels) {
  constexpr float kHigh = std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(std::clamp(pixels, 0.0f, kHigh));
}

// The left and right buttons' bits together: the other button of the two is this
// minus left_button.
constexpr int kSideButtons = kMouseLeft | kMouseRight;

}  // namespace

Mouse::Mouse(MouseDriver& driver, Clock& clock, const MouseSettings& settings)
    : driver_(driver), clock_(clock), settings_(settings) {}

void Mouse::init_mouse() {
  auto fill = [](int16_t& field, int16_t value) {
    if (field == 0) field = value;
  };
  fill(settings_.mickeys_per_pixel_x, kDefaultMickeysX);
  fill(settings_.mickeys_per_pixel_y, kDefaultMickeysY);
  fill(settings_.button_key_1, kDefaultKey1);
  fill(settings_.button_key_2, kDefaultKey2);
  fill(settings_.button_key_4, kDefaultKey4);
  if (settings_.left_button != 1 && settings_.left_button != 2) settings_.left_button = kDefaultLeftButton;
  press_ = {};
  click_ready_ = false;
  has_mouse_ = driver_.reset();
  driver_.set_mickey_ratio(settings_.mickeys_per_pixel_x, settings_.mickeys_per_pixel_y);
  const MouseState p = driver_.position_and_buttons();
  cell_width_ = cell_size(p.x, kResetColumns);
  cell_height_ = cell_size(p.y, kResetRows);
  pointer_column_ = cell_of(p.x, cell_width_);
  pointer_row_ = cell_of(p.y, cell_height_);
  track_horizontal_ = track_vertical_ = true;
}

int16_t Mouse::cell_of(int16_t pixels, float cell_size) const {
  constexpr float kLow = std::numeric_limits<int16_t>::min(), kHigh = std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(std::clamp(static_cast<float>(pixels) / cell_size, kLow, kHigh));
}

// Each later rule overrides an earlier one, so vertical movement wins, and a movement
// of several cells is one arrow key.
KeyEvent Mouse::movement_key(int16_t column, int16_t row) const {
  KeyEvent key;
  if (track_horizontal_) {
    if (column < pointer_column_) key.scan_code = scan::Left;
    if (column > pointer_column_) key.scan_code = scan::Right;
  }
  if (track_vertical_) {
    if (row < pointer_row_) key.scan_code = scan::Up;
    if (row > pointer_row_) key.scan_code = scan::Down;
  }
  return key;
}

// The whole button word is compared: two buttons held together give no key. A left
// button set to anything but 2 counts as 1, so no button word, none pressed included,
// ever stands for the left one by a bad setting.
int16_t Mouse::button_key(uint16_t buttons) const {
  const int left = settings_.left_button == 2 ? 2 : 1;
  if (buttons == left) return settings_.button_key_1;
  if (buttons == kSideButtons - left) return settings_.button_key_2;
  if (buttons == kMouseMiddle) return settings_.button_key_4;
  return 0;
}

// Every look follows the buttons, so that a click seen only by looks is not lost; the
// click's key waits until a consuming poll takes it.
void Mouse::follow_buttons(uint16_t buttons) {
  const int64_t now = clock_.milliseconds();
  if (buttons == 0) {
    if (press_.held && !press_.given) {
      click_ = press_.buttons;
      click_ready_ = true;
    }
    press_ = {};
    return;
  }
  if (!press_.held) {
    press_ = Press{true, false, buttons, now};
  } else {
    press_.buttons = static_cast<uint16_t>(press_.buttons | buttons);
  }
  if (!press_.given && now - press_.since_ms >= kClickHoldMs) {
    click_ = press_.buttons;
    click_ready_ = true;
    press_.given = true;
  }
}

int64_t Mouse::look_again_within_ms() const {
  if (!press_.held || press_.given) return -1;
  return std::max<int64_t>(kClickHoldMs - (clock_.milliseconds() - press_.since_ms), 0);
}

bool Mouse::poll_mouse(bool consume, KeyEvent& last_key) {
  if (consume) took_click_ = false;
  if (!has_mouse_) return false;
  const MouseState m = driver_.position_and_buttons();
  follow_buttons(m.buttons);
  // While a click is pending its movement waits for it: a press that moves the pointer
  // gives the click, not an arrow before it.
  const bool pending = press_.held && !press_.given;
  const int16_t column = pending ? pointer_column_ : cell_of(m.x, cell_width_);
  const int16_t row = pending ? pointer_row_ : cell_of(m.y, cell_height_);
  KeyEvent key = movement_key(column, row);
  const int16_t button = click_ready_ ? button_key(click_) : 0;
  if (button < 0) {
    key.scan_code = static_cast<int16_t>(-button);  // a button's extended key replaces an arrow
  } else {
    key.char_code = button;
  }
  const bool result = key.char_code != 0 || key.scan_code != 0;
  if (!consume) return result;  // the same event is reported again by the next look
  took_click_ = button != 0;

  last_key = key;
  pointer_column_ = column;
  pointer_row_ = row;
  click_ready_ = false;
  recentre_near_edge();
  return result;
}

void Mouse::recentre_near_edge() {
  if (pointer_row_ >= kFirstRow && pointer_row_ <= kLastRow && pointer_column_ >= kFirstColumn &&
      pointer_column_ <= kLastColumn)
    return;
  driver_.set_position(to_pixels(cell_width_ * kCentreColumns), to_pixels(cell_height_ * kCentreRows));
  pointer_column_ = kCentreColumn;
  pointer_row_ = kCentreRow;
}

}  // namespace bl
