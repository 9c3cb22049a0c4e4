/*
 * Keeps paths in a static table, so that a signal handler can unlink them without allocating or
 * locking. A slot's flag alone decides whether its path counts: registering sets it last, and
 * clearing it frees the slot. HoldEndingSignals puts back the mask it found, so holds can nest.
 */
#include "platform/host/temporary_files.h"

#include <limits.h>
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

}  // namespace

bool register_temporary_file(const std::string& host_path) noexcept {
  // A path of PATH_MAX characters would leave no room for the ending zero.
  if (host_path.empty() || host_path.size() >= PATH_MAX) return false;
  for (Slot& s : g_slots) {
    if (s.used) continue;
    std::memcpy(s.path, host_path.c_str(), host_path.size() + 1);
    // The path is whole before a handler can see the slot as used.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    s.used = 1;
    return true;
  }
  return false;
}

void unregister_temporary_file(const std::string& host_path) noexcept {
  for (Slot& s : g_slots) {
    // The search goes on after a match, so a path registered twice loses both slots.
    if (s.used && host_path == s.path) s.used = 0;
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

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

}  // namespace bl
