#pragma once
#include <signal.h>

#include <string>

namespace bl {

// Temporary files the program is making beside the user's files (a backup copy half
// written, a file's new text before it is renamed into place). Each is registered from
// its making (create_temporary_file) until it is renamed into place (kept) or removed
// (remove_temporary_file), so that a signal that ends the program removes it rather than
// leaving it behind; remove_temporary_files is what the signal paths call.
//
// The table is fixed (kTemporaryFileSlots paths) and read by signal handlers, so it holds
// plain characters and a flag per slot. A file that finds the table full is still made;
// only its maker removes it then.
inline constexpr int kTemporaryFileSlots = 8;

// False when the table is full.
bool register_temporary_file(const std::string& host_path) noexcept;
// The file was renamed into place or removed: nothing is left to remove.
void unregister_temporary_file(const std::string& host_path) noexcept;
// Unlinks every registered file. Async-signal-safe.
void remove_temporary_files() noexcept;
// How many registrations are held now (for tests).
int registered_temporary_files() noexcept;

// Holds back the signals that end the program while it lives, so that none can come
// between the making of a temporary file and its registration. Faults (SEGV …) cannot
// wait and are not held; SIGKILL cannot be held at all.
class HoldEndingSignals {
 public:
  HoldEndingSignals();
  ~HoldEndingSignals();
  HoldEndingSignals(const HoldEndingSignals&) = delete;
  HoldEndingSignals& operator=(const HoldEndingSignals&) = delete;

 private:
  sigset_t old_;
};

}  // namespace bl
