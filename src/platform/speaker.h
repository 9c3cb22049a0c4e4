#pragma once

namespace bl {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // A tone of hz for ms milliseconds (a terminal can only ring its bell).
  virtual void tone(int hz, int ms) = 0;
};

}  // namespace bl
