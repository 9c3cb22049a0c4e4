#pragma once

namespace bl {

// Asked between two steps of a long operation whether the user wants to cancel it (Esc,
// confirmed by a second Esc).
class EscapePoll {
 public:
  virtual ~EscapePoll() = default;
  virtual bool escape_pressed() = 0;
};

}  // namespace bl
