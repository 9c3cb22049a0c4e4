#pragma once
#include "platform/key_event.h"

namespace bl {

// The keyboard as DOS offers it: "is a key waiting" and "read one without echo".
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // True when a key event is waiting. Waits up to timeout_ms for one (0: just look);
  // a waiting loop passes a short timeout so that it neither spins nor stops the clock.
  virtual bool key_waiting(int timeout_ms) = 0;
  // Takes the waiting key event; waits for one when none is waiting.
  virtual KeyEvent read_key() = 0;
};

}  // namespace bl
