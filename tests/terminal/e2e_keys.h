/*
 * Key presses as escape sequences, ready to be sent to the program's pseudo-terminal; inline
 * constexpr lets several test files share them.
 */
#pragma once

namespace bl::test {

// What an xterm sends for the keys the end-to-end tests press.
inline constexpr const char* kUp = "\x1B[A";
inline constexpr const char* kDown = "\x1B[B";
inline constexpr const char* kRight = "\x1B[C";
inline constexpr const char* kPgDn = "\x1B[6~";
inline constexpr const char* kIns = "\x1B[2~";
inline constexpr const char* kDel = "\x1B[3~";
// The 5 is xterm's modifier parameter: 1 plus 4 for Ctrl.
inline constexpr const char* kCtrlEnd = "\x1B[1;5F";
inline constexpr const char* kF1 = "\x1BOP";
inline constexpr const char* kF3 = "\x1BOR";
inline constexpr const char* kF4 = "\x1BOS";
inline constexpr const char* kF5 = "\x1B[15~";
// The numbering skips 16, so F5 is 15 but F6 is 17.
inline constexpr const char* kF6 = "\x1B[17~";
inline constexpr const char* kF7 = "\x1B[18~";
inline constexpr const char* kF10 = "\x1B[21~";

}  // namespace bl::test
