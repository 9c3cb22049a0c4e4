#pragma once
// A disk for power-cut tests: every write, size change and sync of the journal's files and
// of the user's file is recorded. What a sync covers is durable; a cut keeps the durable
// state plus any chosen subset of the writes since (in 4 KiB pieces, so writes tear).
// A countdown of operations stops the program at a chosen point by throwing PowerCut.
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/change_target.h"
#include "platform/state_files.h"

namespace bl::sim {

struct PowerCut {};

struct Op {
  enum Kind { write, resize } kind;
  int64_t at = 0;  // write: offset; resize: the new size
  std::vector<uint8_t> bytes;
};

struct SimFile {
  std::vector<uint8_t> durable;
  std::vector<uint8_t> live;  // what the program sees
  std::vector<Op> pending;    // since the last sync, in order
  int64_t durable_mtime = 0, live_mtime = 0;
  bool durably_exists = true;
};

inline void apply_op(std::vector<uint8_t>& bytes, const Op& op) {
  if (op.kind == Op::resize) {
    bytes.resize(static_cast<size_t>(op.at), 0);
    return;
  }
  const size_t end = static_cast<size_t>(op.at) + op.bytes.size();
  if (bytes.size() < end) bytes.resize(end, 0);
  std::memcpy(bytes.data() + op.at, op.bytes.data(), op.bytes.size());
}

class SimDisk {
 public:
  std::map<std::string, SimFile> files;
  int64_t countdown = -1;  // operations left before the cut; -1: never
  int64_t ops = 0;         // operations so far
  int64_t clock = 10'000'000'000;
  int64_t free = int64_t{1} << 40;
  bool folder_usable = true;
  bool fail_writes = false;  // every write fails, as on a full disk

  void tick() {
    ++ops;
    if (countdown >= 0 && countdown-- == 0) throw PowerCut{};
  }
  void write(SimFile& f, int64_t at, const uint8_t* p, size_t n) {
    tick();
    // Pieces on 4 KiB boundaries, each of which may or may not reach the disk.
    for (size_t done = 0; done < n;) {
      const int64_t pos = at + static_cast<int64_t>(done);
      const size_t take = std::min(n - done, static_cast<size_t>(4096 - pos % 4096));
      Op op{Op::write, pos, std::vector<uint8_t>(p + done, p + done + take)};
      apply_op(f.live, op);
      f.pending.push_back(std::move(op));
      done += take;
    }
  }
  void resize(SimFile& f, int64_t size) {
    tick();
    Op op{Op::resize, size, {}};
    apply_op(f.live, op);
    f.pending.push_back(std::move(op));
  }
  void sync(SimFile& f) {
    tick();
    for (const Op& op : f.pending) apply_op(f.durable, op);
    f.pending.clear();
    f.durable_mtime = f.live_mtime;
  }
  // The disk after the process was killed (the machine goes on): every write stays, and
  // every file made, whether its folder was synced or not.
  void kill() {
    for (auto& [name, f] : files) {
      f.durable = f.live;
      f.durable_mtime = f.live_mtime;
      f.pending.clear();
      f.durably_exists = true;
    }
    countdown = -1;
  }
  // The disk after the cut: durable bytes and those pending writes keep() picks.
  void cut(const std::function<bool(size_t)>& keep) {
    size_t k = 0;
    for (auto it = files.begin(); it != files.end();) {
      SimFile& f = it->second;
      for (const Op& op : f.pending)
        if (keep(k++)) apply_op(f.durable, op);
      f.pending.clear();
      f.live = f.durable;
      f.live_mtime = f.durable_mtime;
      if (!f.durably_exists) it = files.erase(it);
      else ++it;
    }
    countdown = -1;
  }
};

class SimStateFile final : public StateFile {
 public:
  SimStateFile(SimDisk& disk, std::string name) : disk_(disk), name_(std::move(name)) {}
  bool read_at(int64_t at, void* buffer, size_t n) override {
    const auto& b = file().live;
    if (at < 0 || static_cast<size_t>(at) + n > b.size()) return false;
    if (n > 0) std::memcpy(buffer, b.data() + at, n);
    return true;
  }
  bool write_at(int64_t at, const void* buffer, size_t n) override {
    if (disk_.fail_writes) return false;
    disk_.write(file(), at, static_cast<const uint8_t*>(buffer), n);
    return true;
  }
  int64_t size() override { return static_cast<int64_t>(file().live.size()); }
  bool truncate(int64_t size) override {
    disk_.resize(file(), size);
    return true;
  }
  bool sync() override {
    disk_.sync(file());
    return true;
  }

 private:
  SimFile& file() { return disk_.files[name_]; }
  SimDisk& disk_;
  std::string name_;
};

class SimLock final : public StateLock {
 public:
  SimLock(std::map<std::string, int>& held, std::string name) : held_(held), name_(std::move(name)) { ++held_[name_]; }
  ~SimLock() override { --held_[name_]; }

 private:
  std::map<std::string, int>& held_;
  std::string name_;
};

class SimStateFiles final : public StateFiles {
 public:
  explicit SimStateFiles(SimDisk& disk) : disk_(disk) {}
  bool ready() override { return disk_.folder_usable; }
  std::string location() override { return "/state/bytelore"; }
  std::unique_ptr<StateFile> open(const std::string& name, bool create) override {
    const std::string key = kPrefix + name;
    if (!disk_.folder_usable) return nullptr;
    if (!disk_.files.contains(key)) {
      if (!create) return nullptr;
      disk_.files[key].durably_exists = false;
    }
    return std::make_unique<SimStateFile>(disk_, key);
  }
  bool remove(const std::string& name) override { return disk_.files.erase(kPrefix + name) > 0; }
  bool rename(const std::string& from, const std::string& to) override {
    auto it = disk_.files.find(kPrefix + from);
    if (it == disk_.files.end()) return false;
    disk_.files[kPrefix + to] = it->second;
    disk_.files.erase(kPrefix + from);
    return true;
  }
  std::vector<StateEntry> list(const std::string& prefix) override {
    std::vector<StateEntry> out;
    for (const auto& [key, f] : disk_.files)
      if (key.starts_with(kPrefix + prefix)) out.push_back({key.substr(kPrefix.size()), static_cast<int64_t>(f.live.size())});
    return out;
  }
  bool sync_folder() override {
    disk_.tick();
    for (auto& [key, f] : disk_.files)
      if (key.starts_with(kPrefix)) f.durably_exists = true;
    return true;
  }
  int64_t free_bytes() override { return disk_.free; }
  std::unique_ptr<StateLock> lock(const std::string& name) override {
    if (locks_[name] > 0) return nullptr;
    return std::make_unique<SimLock>(locks_, name);
  }

 private:
  inline static const std::string kPrefix = "state/";
  SimDisk& disk_;
  std::map<std::string, int> locks_;
};

// The user's file on the same disk.
class SimTarget final : public ChangeTarget {
 public:
  explicit SimTarget(SimDisk& disk, std::string name = "user.bin") : disk_(disk), name_(std::move(name)) {}
  bool read_at(int64_t at, void* buffer, int64_t n) override {
    const auto& b = file().live;
    if (at < 0 || at + n > static_cast<int64_t>(b.size())) return false;
    if (n > 0) std::memcpy(buffer, b.data() + at, static_cast<size_t>(n));
    return true;
  }
  bool write_at(int64_t at, const void* buffer, int64_t n) override {
    if (fail_writes || fail_after == 0) return false;
    if (fail_after > 0) --fail_after;
    disk_.write(file(), at, static_cast<const uint8_t*>(buffer), static_cast<size_t>(n));
    file().live_mtime = ++disk_.clock;
    return true;
  }
  bool set_size(int64_t size) override {
    disk_.resize(file(), size);
    file().live_mtime = ++disk_.clock;
    return true;
  }
  bool set_stamp(FileStamp stamp) override {
    disk_.tick();
    file().live_mtime = (int64_t{stamp.date} << 16 | stamp.time) * 1'000'000'000;
    return true;
  }
  bool set_mtime(int64_t mtime_ns) override {
    disk_.tick();
    file().live_mtime = mtime_ns;
    return true;
  }
  bool commit() override {
    disk_.sync(file());
    return true;
  }
  std::optional<FileIdentity> identity() override {
    return FileIdentity{1, 7, static_cast<int64_t>(file().live.size()), file().live_mtime};
  }
  SimFile& file() { return disk_.files[name_]; }
  bool fail_writes = false;
  int fail_after = -1;  // writes that still succeed; -1: all

 private:
  SimDisk& disk_;
  std::string name_;
};

}  // namespace bl::sim
