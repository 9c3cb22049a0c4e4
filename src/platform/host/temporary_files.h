#pragma once
#include <signal.h>

#include <string>

namespace bl {

// Temporary files the program is making beside the user's files (a backup copy half
// written, a file's new text before it is renamed into place). Each is registered while
// it exists, so that a signal that ends the program removes it rather than leaving it
// behind; remove_temporary_files is what the signal paths call.
//
// The table is fixed (kTemporaryFileSlots paths) and read by signal handlers, so it holds
// plain characters and a flag per slot. A file that finds the table full is still made;
// only its maker removes it then.
inline constexpr int kTemporaryFileSlots = 8;

// Unlinks every registered file. Async-signal-safe.
void remove_temporary_files() noexcept;

// Owns one temporary's registration: from construction (the file was just created
// exclusively) until it is renamed into place (kept) or, at destruction, removed.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string host_path);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::string& path() const { return path_; }
  // The file was renamed to its final name: nothing is left to remove.
  void kept();
  bool registered() const { return slot_ >= 0; }

 private:
  std::string path_;
  int slot_ = -1;
  bool kept_ = false;
};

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

// How many registrations are held now (for tests).
int registered_temporary_files() noexcept;

}  // namespace bl
