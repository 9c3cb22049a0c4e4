#pragma once
#include <cstdint>

// The operation codes of WindowEngine::menu_window.
namespace bl::window_op {

inline constexpr int16_t kOpen = 1;     // colour, lay out, save what is under it, draw
inline constexpr int16_t kLayOut = 3;   // colour and lay out only; nothing saved or drawn
inline constexpr int16_t kChoose = 20;  // arrows move the bar, a hot letter or Enter chooses
inline constexpr int16_t kChooseConfirmed = 21;  // a hot letter only moves the bar; none skipped
inline constexpr int16_t kPaintBar = 22;         // the bar on `current`, no key read
inline constexpr int16_t kRemoveBar = 24;        // item `current` painted plain, no key read
inline constexpr int16_t kChooseReturningLeftRight = 25;  // Left, Right and unused keys return
inline constexpr int16_t kChooseReturningUpDown = 26;     // Up, Down and unused keys return
inline constexpr int16_t kClose = 30;              // restore the screen under the window
inline constexpr int16_t kCloseLeavingDrawn = 31;  // drop the saved screen, window stays
inline constexpr int16_t kItemsRowByRow = 101;     // the item grid at start
inline constexpr int16_t kItemsColumnByColumn = 102;

// What the choose ops return for PgUp, PgDn, Ins and Del (with `current` 0).
inline constexpr int16_t kChosePgUp = 13, kChosePgDn = 14, kChoseIns = 15, kChoseDel = 16;

// The operation that sets the adapter type to mask AND the detected type (ops <= 0).
constexpr int16_t set_adapter_type(int16_t mask) { return static_cast<int16_t>(-mask); }

}  // namespace bl::window_op
