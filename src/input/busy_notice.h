#pragma once

namespace bl {

class KeyHelpLine;

// "Please Wait" on the key-help line after each key while long work follows, and the
// stack that clears it inside nested key waits.
class BusyNotice {
 public:
  explicit BusyNotice(KeyHelpLine& keyhelp) : keyhelp_(keyhelp) {}

  void set(bool on) { on_ = on; }
  bool on() const { return on_; }
  void show();
  // Nesting deeper than the stack is counted but not saved; the flag stays clear there.
  void enter_key_wait();
  void leave_key_wait();

 private:
  static constexpr int kCapacity = 10;
  KeyHelpLine& keyhelp_;
  bool on_ = false;
  bool stack_[kCapacity] = {};
  int depth_ = 0;
};

}  // namespace bl
