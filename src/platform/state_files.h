#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bl {

// One file of the program's own state (the journal): positional reads and writes that
// either do all of it or fail, and a sync after which what was written survives a power
// cut.
class StateFile {
 public:
  virtual ~StateFile() = default;
  [[nodiscard]] virtual bool read_at(int64_t at, void* buffer, size_t n) = 0;
  [[nodiscard]] virtual bool write_at(int64_t at, const void* buffer, size_t n) = 0;
  virtual int64_t size() = 0;  // -1 when it cannot be told
  [[nodiscard]] virtual bool truncate(int64_t size) = 0;
  [[nodiscard]] virtual bool sync() = 0;
};

// Held while it lives: no other process holds the same name.
class StateLock {
 public:
  virtual ~StateLock() = default;
};

struct StateEntry {
  std::string name;
  int64_t size = 0;
};

// The folder that holds the program's state ($XDG_STATE_HOME/bytelore on the host).
// Names are plain file names inside it.
class StateFiles {
 public:
  virtual ~StateFiles() = default;
  // Creates the folder (and its parents) when missing; false when it cannot be used.
  virtual bool ready() = 0;
  // Where it is, for messages.
  virtual std::string location() = 0;
  // Opens a file, creating it when `create` is set; null on failure.
  virtual std::unique_ptr<StateFile> open(const std::string& name, bool create) = 0;
  virtual bool remove(const std::string& name) = 0;
  virtual bool rename(const std::string& from, const std::string& to) = 0;
  // The files whose names start with prefix, in name order.
  virtual std::vector<StateEntry> list(const std::string& prefix) = 0;
  // Makes the folder's entries (files created, renamed, removed) survive a power cut.
  [[nodiscard]] virtual bool sync_folder() = 0;
  // Bytes free for the folder's files; -1 when unknown.
  virtual int64_t free_bytes() = 0;
  // An exclusive lock on name between processes; null when another process holds it.
  virtual std::unique_ptr<StateLock> lock(const std::string& name) = 0;
};

// A state folder that cannot be used: nothing can be journalled.
class NoStateFiles final : public StateFiles {
 public:
  bool ready() override { return false; }
  std::string location() override { return {}; }
  std::unique_ptr<StateFile> open(const std::string&, bool) override { return nullptr; }
  bool remove(const std::string&) override { return false; }
  bool rename(const std::string&, const std::string&) override { return false; }
  std::vector<StateEntry> list(const std::string&) override { return {}; }
  bool sync_folder() override { return false; }
  int64_t free_bytes() override { return -1; }
  std::unique_ptr<StateLock> lock(const std::string&) override { return nullptr; }
};

}  // namespace bl
