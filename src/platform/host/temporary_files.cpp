#include "platform/host/temporary_files.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace bl {

namespace {

struct Slot {
  char path[PATH_MAX];
  volatile std::sig_atomic_t used;
};
Slot g_slots[kTemporaryFileSlots];

int claim_slot(const std::string& path) noexcept {
  if (path.empty() || path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kTemporaryFileSlots; ++i) {
    Slot& s = g_slots[i];
    if (s.used) continue;
    std::memcpy(s.path, path.c_str(), path.size() + 1);
    // The path is whole before a handler can see the slot as used.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    s.used = 1;
    return i;
  }
  return -1;
}

void release_slot(int i) noexcept {
  if (i < 0 || i >= kTemporaryFileSlots) return;
  g_slots[i].used = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

}  // namespace

void remove_temporary_files() noexcept {
  for (Slot& s : g_slots) {
    if (!s.used) continue;
    (void)::unlink(s.path);
    s.used = 0;
  }
}

int registered_temporary_files() noexcept {
  int n = 0;
  for (const Slot& s : g_slots) n += s.used ? 1 : 0;
  return n;
}

HoldEndingSignals::HoldEndingSignals() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) sigaddset(&ending, sig);
  ::sigprocmask(SIG_BLOCK, &ending, &old_);
}

HoldEndingSignals::~HoldEndingSignals() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

TemporaryFile::TemporaryFile(std::string host_path) : path_(std::move(host_path)), slot_(claim_slot(path_)) {}

TemporaryFile::~TemporaryFile() {
  if (!kept_) (void)::unlink(path_.c_str());
  release_slot(slot_);
}

void TemporaryFile::kept() {
  kept_ = true;
  release_slot(slot_);
  slot_ = -1;
}

}  // namespace bl
