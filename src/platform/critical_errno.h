#pragma once
#include "platform/dos.h"

namespace bl {

// True for the host errors that DOS reports through its critical-error interrupt: an
// I/O error, a full disk, a read-only file system, a device that is not there or not
// ready. Others (a permission, a bad handle) are plain DOS error codes.
bool is_critical_errno(int errno_value);

// The installed critical-error handler, asked one failure at a time. While it runs (it
// shows a prompt and waits for a key), a nested failure gives up without a second prompt,
// and the file layer must not write caches out: that would re-enter the failing write.
class CriticalErrorGate {
 public:
  void install(CriticalErrorHandler* handler) { handler_ = handler; }
  bool asking() const { return asking_; }
  // True means retry.
  bool ask(bool character_device) {
    if (handler_ == nullptr || asking_) return false;
    struct Guard {
      bool& flag;
      explicit Guard(bool& f) : flag(f) { flag = true; }
      ~Guard() { flag = false; }  // also when the handler's Abort unwinds
    } guard(asking_);
    return handler_->retry_after_error(character_device);
  }

 private:
  CriticalErrorHandler* handler_ = nullptr;
  bool asking_ = false;
};

}  // namespace bl
