#pragma once
#include <cstdint>

namespace bl {

// One key event as a PC BIOS/DOS delivers it: a plain key has its character code and
// scan code 0; an extended key has character code 0 and its scan code.
struct KeyEvent {
  int16_t char_code = 0;
  int16_t scan_code = 0;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Scan codes of the extended keys the program uses.
namespace scan {
inline constexpr int16_t F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F, F6 = 0x40,
                         F7 = 0x41, F8 = 0x42, F9 = 0x43, F10 = 0x44, ShiftF5 = 0x58,
                         Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D,
                         End = 0x4F, Down = 0x50, PgDn = 0x51, Ins = 0x52, Del = 0x53,
                         CtrlEnd = 0x75, CtrlHome = 0x77, CtrlIns = 0x92, AltR = 0x13,
                         AltD = 0x20, AltU = 0x16, AltV = 0x2F, AltE = 0x12, AltP = 0x19,
                         AltX = 0x2D, AltBackspace = 0x0E;
}  // namespace scan

inline constexpr KeyEvent plain_key(int ch) { return {static_cast<int16_t>(ch), 0}; }
inline constexpr KeyEvent extended_key(int sc) { return {0, static_cast<int16_t>(sc)}; }

}  // namespace bl
