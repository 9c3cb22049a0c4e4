#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bl {

// DOS error codes, returned as values (there is no global error state).
// Every result that can carry one must be looked at: a dropped error is a lost write.
enum class [[nodiscard]] DosError : int16_t {
  none = 0,
  invalid_function = 1,
  file_not_found = 2,
  path_not_found = 3,
  too_many_open_files = 4,
  access_denied = 5,
  invalid_handle = 6,
  insufficient_memory = 8,
  invalid_drive = 15,
  no_more_files = 18,
  not_ready = 21,  // a device that takes no data (a fifo nobody reads, a port off line)
  write_fault = 29,
  read_fault = 30,
  // Not DOS's: the user chose not to make a change that could not have been undone.
  declined = 256,
  sharing_violation = 32,  // another program holds the file (a lock, a running program)
  invalid_disk_change = 34,  // the name now leads to another file than the one open
  disk_full = 39,
};

// A host error DOS has no code for (a file too large, a stale network handle …), carried
// as itself so that a message can name it.
inline constexpr int16_t kHostErrorBase = 0x1000;
inline constexpr DosError host_error(int errno_value) {
  return static_cast<DosError>(kHostErrorBase + errno_value);
}
// What an error is, in words for a message ("access denied", "File too large").
std::string error_text(DosError error);

// A value or an error, never both: a failed call has no value to misread.
template <class T>
struct [[nodiscard]] DosResult {
  DosResult(T v) : value(std::move(v)) {}  // implicit, so that "return n;" reads well
  DosResult(DosError e) : error(e) {}      // and "return DosError::access_denied;"
  T value{};
  DosError error = DosError::none;
  bool ok() const { return error == DosError::none; }
};

// DOS file attribute bits.
namespace attr {
inline constexpr uint8_t read_only = 0x01, hidden = 0x02, system = 0x04, volume = 0x08,
                         directory = 0x10, archive = 0x20;
}

// The DOS pair of words for a file's date and time:
// time = hours << 11 | minutes << 5 | seconds / 2; date = (year - 1980) << 9 | month << 5 | day.
struct FileStamp {
  uint16_t time = 0;
  uint16_t date = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Dates on screen and in listings show two-digit years, as the clock does: the year modulo
// 100 (2026 is "26", never "126"). A typed two-digit year 80-99 is 1980-1999 and 00-79 is
// 2000-2079, the years a stamp can hold.
inline constexpr unsigned two_digit_year(unsigned full_year) { return full_year % 100; }
inline constexpr unsigned year_from_two_digits(unsigned two_digits) {
  return two_digits >= 80 ? 1900 + two_digits : 2000 + two_digits;
}
inline constexpr unsigned stamp_year(FileStamp stamp) { return 1980 + (stamp.date >> 9); }

// The host's view of an open file: which file it is and its size and modification time
// to the nanosecond, as another program would see them.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t mtime_ns = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A file's identity on the host (device and inode): two names or handles with the same
// identity are one file, whatever links lead to it.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

struct FindEntry {
  std::string name;  // 8.3 name as DOS shows it (upper case, or the ~N alias)
  uint8_t attributes = 0;
  int64_t size = 0;
  FileStamp stamp;
};

// Where a path of the host lies in DOS terms: a full directory ("C:\TMP") and, for a
// file, its name there (an alias for a name that is not 8.3); name is empty for a directory.
struct DosLocation {
  std::string directory;
  std::string name;
};

// The state of one find-first / find-next walk (the DTA of DOS).
struct FindState {
  std::vector<FindEntry> entries;
  size_t next = 0;
  // What a platform finds only as it is asked for, after `entries`, so that a caller
  // that stops early does not pay for the rest of a large directory: each call gives
  // the next entry, or nothing at the end.
  std::function<std::optional<FindEntry>()> more;
};

enum class OpenMode : uint8_t { read = 0, write = 1, read_write = 2 };
enum class SeekFrom : uint8_t { start = 0, current = 1, end = 2 };

// The program's own critical-error handler (DOS interrupt 24h). Called when a read,
// write, size change or stamp change fails with an I/O error, a full disk, a read-only
// file system or a device that is not ready; character_device is true for a printer
// or serial port, false for a disk file. Returning true means "retry"; the handler's
// "abort" ends the program and does not return normally (it unwinds, see
// input/program_quit.h), so a caller must keep its state consistent across the call.
class CriticalErrorHandler {
 public:
  virtual ~CriticalErrorHandler() = default;
  virtual bool retry_after_error(bool character_device) = 0;
};

// A stretch of an open file seen in place, read-only and without a copy (the host maps it).
// The bytes are the file's as a read at the making would give them; a file cut short or
// a disk that fails while the view is in use leaves the bytes from there on as zeros,
// and intact() then says the view no longer stands for the file.
class FileView {
 public:
  virtual ~FileView() = default;
  const uint8_t* bytes = nullptr;
  int64_t size = 0;
  virtual bool intact() const = 0;
};

// The DOS services the program uses. Paths are DOS paths ("C:\WORK\DATA.TXT", or
// relative to the current drive and directory); offsets and sizes are 64-bit.
class Dos {
 public:
  virtual ~Dos() = default;

  // Files. Handles are small positive numbers; 0 is never a valid handle. A file the user
  // may not write, and a block device, open for reading only (access denied otherwise);
  // fifos, sockets and character devices open for writing only, so no read ever blocks.
  // A file opened for reading and writing is locked against another such opening (an
  // advisory lock while it is open): a held one is a sharing violation, as is a program
  // that runs from the file.
  virtual DosResult<int16_t> open(std::string_view path, OpenMode mode) = 0;
  virtual DosResult<int16_t> create(std::string_view path) = 0;  // create or truncate
  virtual DosError close(int16_t handle) = 0;
  virtual DosResult<int64_t> seek(int16_t handle, int64_t offset, SeekFrom from) = 0;
  // Reads up to n bytes at the position; fewer only at the end of the file.
  virtual DosResult<int32_t> read(int16_t handle, void* buffer, int32_t n) = 0;
  // Writes n bytes at the position, overwriting, and advances the position. A handle
  // opened for reading fails at once with access_denied. Bytes may wait in the handle's
  // cache; a later write-out that fails reaches the critical-error handler and the call
  // that wrote them out (close, size or stamp change) reports it.
  virtual DosResult<int32_t> write(int16_t handle, const void* buffer, int32_t n) = 0;
  // A longer file gets zero bytes at its end, a shorter one is cut.
  virtual DosError set_size(int16_t handle, int64_t size) = 0;
  virtual DosResult<FileStamp> get_stamp(int16_t handle) = 0;
  virtual DosError set_stamp(int16_t handle, FileStamp stamp) = 0;
  // What the file is on the host, after pending bytes are written out.
  virtual DosResult<FileIdentity> identity(int16_t) { return DosError::invalid_function; }
  // The modification time to the nanosecond (an undo gives a file back its old time).
  virtual DosError set_mtime(int16_t, int64_t) { return DosError::invalid_function; }
  // True when the handle is a character device (printer, serial port).
  virtual bool is_device(int16_t handle) = 0;
  // Commit file: every byte written through the handle, and its size, is on the disk
  // once this returns none.
  virtual DosError commit(int16_t) { return DosError::invalid_function; }
  // The bytes [offset, offset + n) of a file opened for reading in place, fewer at the
  // end of the file; null where they cannot be seen so (a device, bytes still pending,
  // the end of the file, a host without mapping): a read gives them then.
  virtual std::unique_ptr<FileView> view(int16_t, int64_t, int64_t) { return nullptr; }

  virtual bool exists(std::string_view path) = 0;
  virtual DosError remove(std::string_view path) = 0;
  // Gives the file `from` the name `to` on the same drive. An existing file `to` is
  // replaced in one step, so a reader finds either the old file or the new one, never a
  // mix; a read-only or directory `to` is refused (access_denied).
  virtual DosError rename(std::string_view from, std::string_view to) = 0;

  // Directory search with DOS mask rules ("*.*", "?"); "." and ".." come first in
  // every directory but a root. attr_mask as DOS: hidden, system and directory entries
  // are listed only when their bit is in the mask.
  virtual DosResult<FindEntry> find_first(std::string_view pattern, uint8_t attr_mask,
                                          FindState& state) = 0;
  virtual DosResult<FindEntry> find_next(FindState& state) = 0;

  // Drives: 0 = A:. Selecting a drive returns the number of drive letters (26).
  virtual int16_t current_drive() = 0;
  virtual int16_t set_current_drive(int16_t drive) = 0;
  // The full current directory of the current drive: "C:\WORK" or "C:\" (at most 64 chars).
  virtual std::string current_directory() = 0;
  virtual DosError set_current_directory(std::string_view path) = 0;

  // Environment: PATH in DOS form, BLOR unchanged; nullopt when not set.
  virtual std::optional<std::string> getenv(std::string_view name) = 0;
  // The program's own full DOS path, ending in "\BYTELORE.EXE".
  virtual std::string program_path() = 0;
  // The command interpreter: carries out "copy SRC DST >nul" itself; any other line does
  // nothing. Returns 0 when the command was carried out.
  [[nodiscard]] virtual int run_command(std::string_view line) = 0;

  virtual void set_critical_error_handler(CriticalErrorHandler* handler) = 0;

  // Host paths, for a host whose users name files its own way (arguments given to the
  // program). locate_host_path: an existing host file or directory, by the host's rules
  // and relative to the start directory; nullopt when it names nothing.
  [[nodiscard]] virtual std::optional<DosLocation> locate_host_path(std::string_view) { return std::nullopt; }
  // The host's own name of the file a DOS path names (what an alias stands for).
  [[nodiscard]] virtual std::optional<std::string> host_name(std::string_view) { return std::nullopt; }
  // The host directory the program was started in when it could not be entered (deleted
  // before the start); the program then starts in the root. Empty when all was well.
  virtual std::string lost_start_directory() { return {}; }

  // The identity of the file a path names (links followed; a device name such as LPT1 as
  // what it stands for) or a handle holds; nothing when there is no such file.
  [[nodiscard]] virtual std::optional<FileId> file_id(std::string_view) { return std::nullopt; }
  [[nodiscard]] virtual std::optional<FileId> handle_id(int16_t) { return std::nullopt; }

  // Writing a whole file anew (the option file). open_replacement gives a handle to write
  // the new content through from offset 0, with the file's size then set to its length;
  // commit_replacement writes it to the disk and makes it the file's content; a plain
  // close instead leaves the file as it was where the host can (see the host's notes).
  // A link to the file is written through, the file keeps its mode, owner and links.
  virtual DosResult<int16_t> open_replacement(std::string_view) { return DosError::invalid_function; }
  virtual DosError commit_replacement(int16_t) { return DosError::invalid_function; }

  // The bytes the user may still take on the disk of an open file (get disk free space).
  virtual DosResult<int64_t> free_space(int16_t) { return DosError::invalid_function; }
  // Whether the file a path names may be opened for reading and writing now: the user
  // may write it and its disk is not mounted read-only. Nothing is opened.
  [[nodiscard]] virtual bool may_write(std::string_view) { return true; }

  // Called at every key wait: caches are written out, and dropped unless the file is
  // seen to be unchanged when it is next used, so that a file changed by another program
  // is read afresh. A write-out that fails goes to the critical-error
  // handler; what it could not write stays pending. Does nothing while that handler runs.
  virtual void at_key_wait() = 0;
};

}  // namespace bl
