#pragma once
#include <cstdint>
#include <optional>

#include "platform/dos.h"

namespace bl {

// The file a journalled change works on. Every call does all of its work or fails.
class ChangeTarget {
 public:
  virtual ~ChangeTarget() = default;
  [[nodiscard]] virtual bool read_at(int64_t at, void* buffer, int64_t n) = 0;
  [[nodiscard]] virtual bool write_at(int64_t at, const void* buffer, int64_t n) = 0;
  [[nodiscard]] virtual bool set_size(int64_t size) = 0;
  [[nodiscard]] virtual bool set_stamp(FileStamp stamp) = 0;
  [[nodiscard]] virtual bool set_mtime(int64_t mtime_ns) = 0;
  // Everything written so far is on the disk.
  [[nodiscard]] virtual bool commit() = 0;
  virtual std::optional<FileIdentity> identity() = 0;
};

// The open file under a DOS handle. The handle is referred to, not copied: its owner may
// open the file again under another one (for writing, and back to reading).
class DosChangeTarget final : public ChangeTarget {
 public:
  DosChangeTarget(Dos& dos, const int16_t& handle) : dos_(dos), handle_(handle) {}
  bool read_at(int64_t at, void* buffer, int64_t n) override;
  bool write_at(int64_t at, const void* buffer, int64_t n) override;
  bool set_size(int64_t size) override { return ok(dos_.set_size(handle_, size)); }
  bool set_stamp(FileStamp stamp) override { return ok(dos_.set_stamp(handle_, stamp)); }
  bool set_mtime(int64_t mtime_ns) override { return ok(dos_.set_mtime(handle_, mtime_ns)); }
  bool commit() override { return ok(dos_.commit(handle_)); }
  std::optional<FileIdentity> identity() override;
  // The error of the last call that failed, so that a message can name it.
  DosError last_error() const { return last_error_; }

 private:
  bool ok(DosError e) {
    if (e != DosError::none) last_error_ = e;
    return e == DosError::none;
  }

  Dos& dos_;
  const int16_t& handle_;
  DosError last_error_ = DosError::none;
};

}  // namespace bl
