#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/critical_errno.h"
#include "platform/dos.h"

namespace bl {

// A Dos for fault tests: passes every call to another Dos (usually the POSIX one over
// a temporary directory) and makes chosen calls fail as the host would. A critical
// error (EIO, ENOSPC, EROFS …) goes to the installed critical-error handler exactly as
// a real one does: "retry" tries the failing call again, and each attempt counts
// against `times`; EACCES is access denied, and any other errno (EFBIG, ESTALE) the
// host error itself. Example:
//
//   FaultyDos dos(real);                          // wraps any Dos
//   dos.fail(FaultyDos::Op::write, 2, ENOSPC, 3);  // the 2nd write from now fails
//                                                  // three attempts, then succeeds
//   ... run the operation; check the prompts shown, the file on disk ...
//   EXPECT_EQ(dos.failures(), 3);
class FaultyDos final : public Dos {
 public:
  // close stands for the write-out at close failing: the handle is closed all the same.
  enum class Op : uint8_t { read, write, set_size, set_stamp, close, commit };

  explicit FaultyDos(Dos& inner) : inner_(inner) {}

  // The nth call of op from now (1 = the next one) fails with errno_value, for `times`
  // attempts in a row (the handler's retries included).
  void fail(Op op, int nth, int errno_value, int times = 1);
  // Forgets the faults still planned.
  void clear() {
    for (auto& planned : faults_) planned.clear();
  }
  // Injected failures so far.
  int failures() const { return failures_; }
  // Every open for writing is refused, as for a file the user may not write.
  bool read_only_opens = false;
  // Views (in-place reads) are refused, as on a host that cannot map the file.
  bool refuse_views = false;
  // Every view made holds zeros from its middle on and says it no longer stands for the
  // file, as after a fault in its pages there.
  bool cut_views = false;
  // Set: the disk has this many bytes free.
  std::optional<int64_t> free_bytes;

  DosResult<int16_t> open(std::string_view path, OpenMode mode) override {
    if (read_only_opens && mode != OpenMode::read) return DosError::access_denied;
    return inner_.open(path, mode);
  }
  bool may_write(std::string_view path) override { return !read_only_opens && inner_.may_write(path); }
  DosResult<int64_t> free_space(int16_t handle) override {
    if (free_bytes) return *free_bytes;
    return inner_.free_space(handle);
  }
  std::optional<FileId> file_id(std::string_view path) override { return inner_.file_id(path); }
  std::optional<FileId> handle_id(int16_t handle) override { return inner_.handle_id(handle); }
  DosResult<int16_t> create(std::string_view path) override { return inner_.create(path); }
  DosError close(int16_t handle) override;
  DosResult<int64_t> seek(int16_t handle, int64_t offset, SeekFrom from) override {
    return inner_.seek(handle, offset, from);
  }
  DosResult<int32_t> read(int16_t handle, void* buffer, int32_t n) override;
  // None while a read fault is planned: the fault is in the read made instead.
  std::unique_ptr<FileView> view(int16_t handle, int64_t offset, int64_t n) override;
  DosResult<int32_t> write(int16_t handle, const void* buffer, int32_t n) override;
  DosError set_size(int16_t handle, int64_t size) override;
  DosResult<FileStamp> get_stamp(int16_t handle) override { return inner_.get_stamp(handle); }
  DosError set_stamp(int16_t handle, FileStamp stamp) override;
  DosResult<FileIdentity> identity(int16_t handle) override { return inner_.identity(handle); }
  DosError commit(int16_t handle) override;
  DosError set_mtime(int16_t handle, int64_t mtime_ns) override;
  bool is_device(int16_t handle) override { return inner_.is_device(handle); }
  bool exists(std::string_view path) override { return inner_.exists(path); }
  DosError remove(std::string_view path) override { return inner_.remove(path); }
  DosError rename(std::string_view from, std::string_view to) override { return inner_.rename(from, to); }
  DosResult<FindEntry> find_first(std::string_view pattern, uint8_t attr_mask, FindState& state) override {
    return inner_.find_first(pattern, attr_mask, state);
  }
  DosResult<FindEntry> find_next(FindState& state) override { return inner_.find_next(state); }
  int16_t current_drive() override { return inner_.current_drive(); }
  int16_t set_current_drive(int16_t drive) override { return inner_.set_current_drive(drive); }
  std::string current_directory() override { return inner_.current_directory(); }
  DosError set_current_directory(std::string_view path) override { return inner_.set_current_directory(path); }
  std::optional<std::string> getenv(std::string_view name) override { return inner_.getenv(name); }
  std::string program_path() override { return inner_.program_path(); }
  int run_command(std::string_view line) override { return inner_.run_command(line); }
  void set_critical_error_handler(CriticalErrorHandler* handler) override;
  void at_key_wait() override;
  std::optional<DosLocation> locate_host_path(std::string_view host_path) override {
    return inner_.locate_host_path(host_path);
  }
  std::optional<std::string> host_name(std::string_view path) override { return inner_.host_name(path); }
  std::string lost_start_directory() override { return inner_.lost_start_directory(); }
  DosResult<int16_t> open_replacement(std::string_view path) override { return inner_.open_replacement(path); }
  // A close fault stands for the write-out at the commit too: the file stays as it was.
  DosError commit_replacement(int16_t handle) override;

 private:
  struct Fault {
    int nth = 0;  // calls of the op still to pass before it fails; 0 = failing now
    int errno_value = 0;
    int times = 0;
  };
  // DosError::none when the call may go through; otherwise what it returns.
  DosError inject(Op op, int16_t handle, DosError failure);

  Dos& inner_;
  CriticalErrorGate gate_;
  std::array<std::vector<Fault>, 6> faults_;
  int failures_ = 0;
};

}  // namespace bl
