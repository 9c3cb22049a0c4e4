#pragma once

namespace bl {

// How long one pass of a waiting loop sleeps on the keyboard: short enough for the
// clock and the countdown, long enough not to spin a core.
inline constexpr int kWaitPassMs = 25;

}  // namespace bl
