#include "platform/host/posix_file_cache.h"

#include "platform/host/posix_file_view.h"
#include "platform/host/writeout.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace bl {

CachedFile::CachedFile(int fd, bool cacheable, bool character_device, bool writable,
                       CriticalErrorCheck on_error)
    : fd_(fd),
      cacheable_(cacheable),
      character_device_(character_device),
      writable_(writable),
      on_error_(std::move(on_error)) {}

// A destructor must not prompt (the handler may be gone, and its Abort unwinds).
CachedFile::~CachedFile() {
  on_error_ = nullptr;
  // Nobody is left to tell: the handle was never closed by the program.
  (void)close();
}

namespace {

// What a failed write, size or stamp change reports once no retry is left: a fault the
// handler was asked about is a write fault; any other error is named as itself.
DosError write_error(int e) {
  if (e == EBADF || e == EACCES) return DosError::access_denied;
  return is_critical_errno(e) ? DosError::write_fault : host_error(e);
}

// 0 or the errno of the change. A longer file gets its new blocks at once: a hole would
// let a full disk show only at a later write into it, after a block insertion has begun
// to move bytes. File systems without allocation keep the plain size change.
int resize(int fd, int64_t size) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return errno;
  if (size > st.st_size) {
    const int e = posix_fallocate(fd, st.st_size, size - st.st_size);
    if (e != 0 && e != EINVAL && e != EOPNOTSUPP) return e;
  }
  return ftruncate(fd, size) == 0 ? 0 : errno;
}

// The host time a stamp stands for, keeping what the stamp leaves as it was: a date word
// equal to the file's keeps its real date (one before 1980 shows as 1980-01-01), a time
// word equal to the file's keeps its real time of day with its odd second and fraction.
timespec merged_time(int fd, FileStamp stamp) {
  struct stat st {};
  std::tm now{};
  if (fstat(fd, &st) != 0 || localtime_r(&st.st_mtim.tv_sec, &now) == nullptr)
    return {static_cast<time_t>(time_from_stamp(stamp)), 0};
  const FileStamp current = stamp_from_time(st.st_mtim.tv_sec);
  std::tm wanted{};
  const time_t t = static_cast<time_t>(time_from_stamp(stamp));
  localtime_r(&t, &wanted);
  std::tm merged = now;
  if (stamp.date != current.date) {
    merged.tm_year = wanted.tm_year;
    merged.tm_mon = wanted.tm_mon;
    merged.tm_mday = wanted.tm_mday;
  }
  const bool same_time = stamp.time == current.time;
  if (!same_time) {
    merged.tm_hour = wanted.tm_hour;
    merged.tm_min = wanted.tm_min;
    merged.tm_sec = wanted.tm_sec;
  }
  merged.tm_isdst = -1;
  return {std::mktime(&merged), same_time ? st.st_mtim.tv_nsec : 0};
}

// Waits until a device written without blocking takes data again; false when it took
// nothing for kStallMs, which is "not ready".
bool wait_until_writable(int fd) {
  pollfd p{fd, POLLOUT, 0};
  for (;;) {
    const int n = poll(&p, 1, CachedFile::kStallMs);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

}  // namespace

bool CachedFile::has_buffer() {
  if (!buf_) buf_ = aligned_bytes(kCacheSize);
  return buf_ != nullptr;
}

bool CachedFile::retry(int errno_value) {
  if (errno_value == EINTR) return true;
  // A fifo or a socket that takes nothing is an output not ready, as a printer is.
  return is_critical_errno(errno_value) && on_error_ && on_error_(errno_value, character_device_ || !cacheable_);
}

DosResult<int64_t> CachedFile::host_read(void* buffer, int64_t n, int64_t offset) {
  auto* p = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < n) {
    const ssize_t r = cacheable_ ? pread(fd_, p + done, static_cast<size_t>(n - done), offset + done)
                                 : ::read(fd_, p + done, static_cast<size_t>(n - done));
    if (r < 0) {
      if (retry(errno)) continue;
      return DosError::read_fault;
    }
    if (r == 0) break;
    done += r;
    if (!cacheable_) break;  // a device gives what it has
  }
  return done;
}

DosError CachedFile::host_write(const void* buffer, int64_t n, int64_t offset) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  unsynced_ = true;
  int64_t done = 0;
  while (done < n) {
    const ssize_t r = cacheable_ ? pwrite(fd_, p + done, static_cast<size_t>(n - done), offset + done)
                                 : ::write(fd_, p + done, static_cast<size_t>(n - done));
    const int e = r < 0 ? errno : ENOSPC;  // a write that takes nothing means a full device
    if (r > 0) {
      done += r;
      continue;
    }
    // A device that takes data again within the wait goes on; one that stalls is not
    // ready, and the handler's Retry waits again.
    if (e == EAGAIN && wait_until_writable(fd_)) continue;
    if (retry(e)) continue;
    return write_error(e);
  }
  if (cacheable_) start_writeout(fd_, offset, n);
  return DosError::none;
}

// The pending range is cleared only once it is on disk: a write-out that a retry may
// mend (the handler gave up on it) keeps it for the next attempt, and the window goes on
// showing it through this handle. One no retry mends (a file too large, a stale handle)
// drops it, so that the window shows the disk again; the caller has been told.
DosError CachedFile::flush() {
  if (fd_ < 0 || !dirty()) return DosError::none;
  const DosError e = host_write(buf_.get() + dirty_lo_, dirty_hi_ - dirty_lo_, win_off_ + dirty_lo_);
  if (e == DosError::none || static_cast<int16_t>(e) >= kHostErrorBase) {
    dirty_lo_ = dirty_hi_ = 0;
    if (e != DosError::none) win_len_ = 0;
  }
  return e;
}

// Pending bytes are left to the read, which writes them out first and reports a failure.
std::unique_ptr<FileView> CachedFile::view(int64_t offset, int64_t n) {
  if (fd_ < 0 || !cacheable_ || dirty() || offset < 0 || n <= 0) return nullptr;
  struct stat st {};
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || offset >= st.st_size) return nullptr;
  return map_file_view(fd_, offset, std::min<int64_t>(n, st.st_size - offset));
}

DosError CachedFile::commit() {
  if (fd_ < 0) return DosError::invalid_handle;
  if (const DosError e = flush(); e != DosError::none) return e;
  // A commit right after another (a change's, then its caller's) waits for nothing.
  if (!cacheable_ || !unsynced_) return DosError::none;
  while (fdatasync(fd_) != 0) {
    const int e = errno;
    if (e == EINVAL) return DosError::none;  // a file system that keeps nothing to flush
    if (retry(e)) continue;
    return write_error(e);
  }
  unsynced_ = false;
  return DosError::none;
}

DosResult<int64_t> CachedFile::free_space() {
  if (fd_ < 0) return DosError::invalid_handle;
  struct statvfs vfs {};
  if (fstatvfs(fd_, &vfs) != 0) return host_error(errno);
  return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

DosError CachedFile::drop_cache() {
  const DosError e = flush();
  if (e == DosError::none) win_len_ = 0;
  return e;
}

DosError CachedFile::at_key_wait() {
  const DosError e = flush();
  if (e != DosError::none) return e;
  if (filled_stamp_)
    check_window_ = win_len_ > 0;
  else
    win_len_ = 0;
  return DosError::none;
}

namespace {

int64_t nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// File times come from a coarse clock: a change made within the same tick as the last
// one may leave them as they were. Only a window of a file modified longer ago than this
// is trusted to be told apart by its times.
constexpr int64_t kSettledNs = 2'000'000'000;

}  // namespace

std::optional<CachedFile::Stamp> CachedFile::current_stamp() const {
  struct stat st {};
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return Stamp{st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

void CachedFile::check_kept_window() {
  if (!check_window_) return;
  check_window_ = false;
  if (current_stamp() != filled_stamp_) {
    win_len_ = 0;
    filled_stamp_.reset();
  }
}

DosError CachedFile::fill_window(int64_t pos) {
  if (const DosError e = drop_cache(); e != DosError::none) return e;
  // Taken before the read, so that a change made during it is seen as one.
  filled_stamp_ = current_stamp();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (filled_stamp_ && nanoseconds(now) - filled_stamp_->mtime_ns < kSettledNs) filled_stamp_.reset();
  // Page-aligned windows keep the kernel's copies aligned on both sides.
  win_off_ = pos & ~int64_t{4095};
  const DosResult<int64_t> r = host_read(buf_.get(), kCacheSize, win_off_);
  if (!r.ok()) return r.error;
  win_len_ = r.value;
  return DosError::none;
}

DosResult<int32_t> CachedFile::read_uncached(void* buffer, int32_t n) {
  const DosResult<int64_t> r = host_read(buffer, n, pos_);
  if (!r.ok()) return r.error;
  pos_ += r.value;
  return static_cast<int32_t>(r.value);
}

DosResult<int32_t> CachedFile::write_uncached(const void* buffer, int32_t n) {
  if (const DosError e = host_write(buffer, n, pos_); e != DosError::none) return e;
  pos_ += n;
  return n;
}

DosResult<int32_t> CachedFile::read(void* buffer, int32_t n) {
  if (fd_ < 0) return DosError::invalid_handle;
  if (n < 0) return DosError::invalid_function;
  if (!cacheable_) return read_uncached(buffer, n);
  if (n >= kCacheSize) {
    if (const DosError e = flush(); e != DosError::none) return e;
    return read_uncached(buffer, n);
  }
  if (!has_buffer()) return read_uncached(buffer, n);  // nothing is pending without one
  check_kept_window();
  auto* out = static_cast<uint8_t*>(buffer);
  int32_t done = 0;
  while (done < n) {
    if (!window_contains(pos_)) {
      if (const DosError e = fill_window(pos_); e != DosError::none) return e;
      if (!window_contains(pos_)) break;  // end of file
    }
    const int64_t count = std::min<int64_t>(n - done, win_off_ + win_len_ - pos_);
    std::memcpy(out + done, buf_.get() + (pos_ - win_off_), static_cast<size_t>(count));
    done += static_cast<int32_t>(count);
    pos_ += count;
  }
  return done;
}

DosResult<int32_t> CachedFile::write(const void* buffer, int32_t n) {
  if (fd_ < 0) return DosError::invalid_handle;
  if (!writable_) return DosError::access_denied;  // at once, nothing is cached
  if (n < 0) return DosError::invalid_function;
  if (n == 0) return 0;
  if (!cacheable_) return write_uncached(buffer, n);
  if (n >= kCacheSize) {
    // The old window would hide the new bytes from later reads: write it out and drop it.
    if (const DosError e = drop_cache(); e != DosError::none) return e;
    return write_uncached(buffer, n);
  }
  if (!has_buffer()) return write_uncached(buffer, n);
  check_kept_window();
  // The write joins the window when it starts inside it or right at its end and fits;
  // otherwise the window is written out and a new one starts at the write.
  const bool joins = win_len_ > 0 && pos_ >= win_off_ && pos_ <= win_off_ + win_len_ &&
                     pos_ + n <= win_off_ + kCacheSize;
  if (!joins) {
    if (const DosError e = drop_cache(); e != DosError::none) return e;
    win_off_ = pos_;
    filled_stamp_.reset();  // only what was written: nothing to keep across a key wait
  }
  const int64_t lo = pos_ - win_off_, hi = lo + n;
  std::memcpy(buf_.get() + lo, buffer, static_cast<size_t>(n));
  win_len_ = std::max(win_len_, hi);
  if (!dirty()) {
    dirty_lo_ = lo;
    dirty_hi_ = hi;
  } else {
    dirty_lo_ = std::min(dirty_lo_, lo);
    dirty_hi_ = std::max(dirty_hi_, hi);
  }
  pos_ += n;
  return n;
}

// The end of the file as seen through this handle includes bytes still pending, so a
// seek never needs to write (and never fails because a write-out would).
DosResult<int64_t> CachedFile::seek(int64_t offset, SeekFrom from) {
  if (fd_ < 0) return DosError::invalid_handle;
  int64_t base = 0;
  if (from == SeekFrom::current) base = pos_;
  if (from == SeekFrom::end) {
    struct stat st {};
    if (fstat(fd_, &st) != 0) return DosError::invalid_handle;
    // A block device has no st_size: its end is where a seek to its end lands.
    base = !cacheable_ ? 0 : S_ISBLK(st.st_mode) ? std::max<int64_t>(lseek(fd_, 0, SEEK_END), 0) : st.st_size;
    if (dirty()) base = std::max(base, win_off_ + dirty_hi_);
  }
  const int64_t target = base + offset;
  if (target < 0) return DosError::invalid_function;
  pos_ = target;
  return pos_;
}

DosError CachedFile::set_size(int64_t size) {
  if (fd_ < 0) return DosError::invalid_handle;
  if (!writable_) return DosError::access_denied;
  if (size < 0) return DosError::invalid_function;
  if (const DosError e = drop_cache(); e != DosError::none) return e;
  if (!cacheable_) return DosError::none;  // a device has no size
  unsynced_ = true;
  for (;;) {
    const int e = resize(fd_, size);
    if (e == 0) return DosError::none;
    if (retry(e)) continue;
    return write_error(e);
  }
}

// The stamp as it will be once pending bytes are out: they are written first.
DosResult<FileStamp> CachedFile::get_stamp() {
  if (fd_ < 0) return DosError::invalid_handle;
  if (const DosError e = flush(); e != DosError::none) return e;
  struct stat st {};
  if (fstat(fd_, &st) != 0) return DosError::invalid_handle;
  return stamp_from_time(st.st_mtim.tv_sec);
}

DosError CachedFile::set_stamp(FileStamp stamp) {
  if (fd_ < 0) return DosError::invalid_handle;
  if (const DosError e = flush(); e != DosError::none) return e;
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1] = merged_time(fd_, stamp);
  unsynced_ = true;
  while (futimens(fd_, times) != 0) {
    const int e = errno;
    if (retry(e)) continue;
    return write_error(e);
  }
  return DosError::none;
}

DosResult<FileIdentity> CachedFile::identity() {
  if (fd_ < 0) return DosError::invalid_handle;
  if (const DosError e = flush(); e != DosError::none) return e;
  struct stat st {};
  if (fstat(fd_, &st) != 0) return DosError::invalid_handle;
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                      static_cast<int64_t>(st.st_size),
                      static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

DosError CachedFile::set_mtime(int64_t mtime_ns) {
  if (fd_ < 0) return DosError::invalid_handle;
  if (const DosError e = flush(); e != DosError::none) return e;
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(mtime_ns / 1'000'000'000);
  times[1].tv_nsec = static_cast<long>(mtime_ns % 1'000'000'000);
  unsynced_ = true;
  while (futimens(fd_, times) != 0) {
    const int e = errno;
    if (retry(e)) continue;
    return is_critical_errno(e) ? DosError::write_fault : DosError::access_denied;
  }
  return DosError::none;
}

// The descriptor goes even when the write-out failed (DOS frees the handle too); by then
// the handler has given up on the pending bytes, and the failure is reported.
DosError CachedFile::close() {
  if (fd_ < 0) return DosError::invalid_handle;
  DosError e = flush();
  // A network file system or a quota reports a failed write-out at close.
  if (::close(fd_) != 0 && e == DosError::none && errno != EINTR) e = write_error(errno);
  fd_ = -1;
  win_len_ = 0;
  dirty_lo_ = dirty_hi_ = 0;
  return e;
}

FileStamp stamp_from_time(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr || tm.tm_year + 1900 < 1980) return {0, 0x21};
  if (tm.tm_year + 1900 > 2107) return {0xBF7D, 0xFF9F};  // 2107-12-31 23:59:58
  FileStamp s;
  s.time = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  s.date = static_cast<uint16_t>((tm.tm_year + 1900 - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  return s;
}

int64_t time_from_stamp(FileStamp s) {
  std::tm tm{};
  tm.tm_year = (s.date >> 9) + 1980 - 1900;
  tm.tm_mon = ((s.date >> 5) & 0x0F) - 1;
  tm.tm_mday = s.date & 0x1F;
  tm.tm_hour = s.time >> 11;
  tm.tm_min = (s.time >> 5) & 0x3F;
  tm.tm_sec = (s.time & 0x1F) * 2;
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

}  // namespace bl
