#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/aligned_bytes.h"
#include "platform/critical_errno.h"
#include "platform/dos.h"

namespace bl {

// Decides what a failed system call becomes: `errno_value` is the error of the call;
// the answer is true to repeat the call (the program's hard-error handler said retry).
using CriticalErrorCheck = std::function<bool(int errno_value, bool character_device)>;

// One open host file under a DOS handle, with the cache that DOS buffers used to be:
// one 64 KiB window of the file, 64-byte aligned, holding the bytes as seen through
// this handle. Reads are served from it; writes go into it and are written out as one
// large write. The window is written out before a size change, a stamp change and a
// close, and written out at every key wait (`at_key_wait`). A window read from a regular
// file whose modification time had settled is kept across key waits while the file's
// size, modification and change times stay as they were then; otherwise it is dropped
// there, so a change made by another program is seen afresh. Character devices, fifos
// and sockets are not cached: every call goes straight to the host, without blocking for
// longer than kStallMs.
//
// A write-out that fails asks on_error (the critical-error handler) and is repeated
// while it answers retry; the bytes stay pending until they are written or it gives up,
// and then the call that wrote them out reports the failure. on_error may unwind (the
// program's Abort): every member is consistent whenever it is called.
class CachedFile {
 public:
  static constexpr int64_t kCacheSize = 64 * 1024;
  // A device (written without blocking) that takes nothing for this long is not ready.
  static constexpr int kStallMs = 5000;

  CachedFile(int fd, bool cacheable, bool character_device, bool writable, CriticalErrorCheck on_error);
  ~CachedFile();  // writes out what is pending (without asking anyone) and closes
  CachedFile(const CachedFile&) = delete;
  CachedFile& operator=(const CachedFile&) = delete;

  DosResult<int32_t> read(void* buffer, int32_t n);
  DosResult<int32_t> write(const void* buffer, int32_t n);
  DosResult<int64_t> seek(int64_t offset, SeekFrom from);
  DosError set_size(int64_t size);
  DosResult<FileStamp> get_stamp();
  DosError set_stamp(FileStamp stamp);
  DosResult<FileIdentity> identity();
  DosError set_mtime(int64_t mtime_ns);
  DosError close();  // after close the object holds no descriptor, even when it failed
  DosError flush();
  // The bytes in place (see Dos::view): only of a regular file with nothing pending, whose
  // bytes a read would take from the host as they are.
  std::unique_ptr<FileView> view(int64_t offset, int64_t n);
  DosError drop_cache();  // the window stays when its pending bytes could not be written
  // Writes out; keeps the window only while the file is as it was when it was read.
  DosError at_key_wait();
  DosError commit();      // written out and on the disk (no sync when nothing changed since)
  DosResult<int64_t> free_space();
  bool is_character_device() const { return character_device_; }
  int descriptor() const { return fd_; }  // -1 once closed

 private:
  // Something may have reached the file (bytes, size or times) since the last sync that
  // succeeded; a handle starts with it set, as another one may have written.
  bool unsynced_ = true;
  bool window_contains(int64_t pos) const { return pos >= win_off_ && pos < win_off_ + win_len_; }
  bool dirty() const { return dirty_lo_ != dirty_hi_; }
  // The window's buffer, made at the first cached transfer; false when memory is short,
  // and the transfer then goes to the file directly.
  bool has_buffer();
  DosResult<int64_t> host_read(void* buffer, int64_t n, int64_t offset);
  DosError host_write(const void* buffer, int64_t n, int64_t offset);
  DosError fill_window(int64_t pos);
  DosResult<int32_t> read_uncached(void* buffer, int32_t n);
  DosResult<int32_t> write_uncached(const void* buffer, int32_t n);
  bool retry(int errno_value);
  // What tells another program's change apart: the file's identity, size and times.
  struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtime_ns = 0, ctime_ns = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  std::optional<Stamp> current_stamp() const;
  // Before the window is used after a key wait: dropped when the file changed since.
  void check_kept_window();

  int fd_;
  bool cacheable_;
  bool character_device_;
  bool writable_;
  CriticalErrorCheck on_error_;
  int64_t pos_ = 0;
  AlignedBytes buf_;
  int64_t win_off_ = 0;  // file offset of buf_[0]
  int64_t win_len_ = 0;  // bytes of buf_ that hold the file as seen through this handle
  int64_t dirty_lo_ = 0, dirty_hi_ = 0;  // buf_ range not yet written out (empty when equal)
  // The file as it stood just before the window was read; empty when a change since
  // could not be told by it (the file was modified moments before, or not a regular file).
  std::optional<Stamp> filled_stamp_;
  bool check_window_ = false;  // a key wait kept the window: check it before its next use
};

// The DOS pair of words of a host time in local time (seconds in 2-second steps), and
// back. Years before 1980 show as 1980-01-01 00:00:00.
FileStamp stamp_from_time(int64_t seconds_since_epoch);
int64_t time_from_stamp(FileStamp stamp);

}  // namespace bl
