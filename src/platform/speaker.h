#pragma once

namespace bl {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // A tone of hz for ms milliseconds (a terminal can only ring its bell).
  virtual void tone(int hz, int ms) = 0;
  // The program's one short beep: a refused key, a recorded macro key, the hard-error prompt.
  void beep() { tone(2000, 50); }
};

}  // namespace bl
