#pragma once

namespace bl {

// What the timed wait and the logo animation ask of the key wait they run inside.
class InputPoll {
 public:
  virtual ~InputPoll() = default;
  // One pass over mouse and keyboard, sleeping at most timeout_ms; true when input waits.
  virtual bool poll_pass(bool consume, int timeout_ms) = 0;
  // Without consume only looks; with consume waits until an event is taken.
  virtual bool poll_input(bool consume) = 0;
  // The program really waits: the terminal and the files are brought up to date.
  virtual void begin_blocking() = 0;
};

}  // namespace bl
