#pragma once

#include "platform/clock.h"

namespace bl {

// How long one pass of an idle wait sleeps on the keyboard: until the clock's next
// second, when the clock line (or a countdown) changes, and a little more so that the
// new second has come when it wakes. Input ends the sleep at once.
inline int idle_wait_ms(Clock& clock) { return clock.ms_to_next_second() + 2; }

}  // namespace bl
