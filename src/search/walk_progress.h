#pragma once
#include <cstdint>
#include <string>

#include "input/escape_poll.h"

namespace bl {

struct Ui;

// The progress of a long pass over the file: once it has run for about a second, the
// ACTION box shows its name, the offset reached and the share of the file done, a few
// times a second. A pass given an EscapePoll can then be stopped with Esc Esc; keys typed
// during a shorter pass stay for the key wait after it. The box closes with the object.
class WalkProgress {
 public:
  WalkProgress(Ui& ui, std::string name, int64_t file_size, EscapePoll* escape);
  ~WalkProgress();
  WalkProgress(const WalkProgress&) = delete;
  WalkProgress& operator=(const WalkProgress&) = delete;

  // The pass has reached offset; true when the user has stopped it.
  bool at(int64_t offset);
  bool stopped() const { return stopped_; }

  static constexpr int64_t kQuietMs = 1000;   // passes shorter than this show nothing
  static constexpr int64_t kRefreshMs = 100;  // between two updates of the box

 private:
  void draw(int64_t offset);

  Ui& ui_;
  std::string name_;
  int64_t file_size_;
  EscapePoll* escape_;
  int64_t start_ms_;
  int64_t last_ms_ = 0;
  int width_;  // digits of the largest offset
  bool shown_ = false;
  bool stopped_ = false;
};

}  // namespace bl
