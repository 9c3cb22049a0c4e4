/*
 * Saves the busy flag when a key wait begins and restores and shows it afterwards, so each wait
 * starts with it clear.
 */
#include "input/busy_notice.h"

#include "display/keyhelp_line.h"

namespace bl {

void BusyNotice::show() {
  if (on_) keyhelp_.show(kPleaseWait);
}

void BusyNotice::enter_key_wait() {
  if (depth_ < kCapacity) stack_[depth_] = on_;
  ++depth_;
  on_ = false;
}

void BusyNotice::leave_key_wait() {
  if (depth_ == 0) return;
  --depth_;
  if (depth_ < kCapacity) on_ = stack_[depth_];
  show();
}

}  // namespace bl
