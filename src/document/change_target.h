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

// The open file under a DOS handle.
class DosChangeTarget final : public ChangeTarget {
 public:
  DosChangeTarget(Dos& dos, int16_t handle) : dos_(dos), handle_(handle) {}
  bool read_at(int64_t at, void* buffer, int64_t n) override;
  bool write_at(int64_t at, const void* buffer, int64_t n) override;
  bool set_size(int64_t size) override { return dos_.set_size(handle_, size) == DosError::none; }
  bool set_stamp(FileStamp stamp) override { return dos_.set_stamp(handle_, stamp) == DosError::none; }
  bool set_mtime(int64_t mtime_ns) override { return dos_.set_mtime(handle_, mtime_ns) == DosError::none; }
  bool commit() override { return dos_.commit(handle_) == DosError::none; }
  std::optional<FileIdentity> identity() override;

 private:
  Dos& dos_;
  int16_t handle_;
};

}  // namespace bl
