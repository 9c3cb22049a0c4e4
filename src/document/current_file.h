#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "document/block_move.h"
#include "platform/dos.h"

namespace bl {

// No page can have this offset: the next page drawing reads the page afresh.
inline constexpr int64_t kNoPage = -400;

// What a multi-write change does; the journal records it with its description.
enum class ChangeKind : uint8_t { case_change, replace };

// How a change that was cut short left the file.
enum class LeftAs : uint8_t {
  before,    // rolled back: the file as it was before the change
  after,     // completed: the file as the change makes it
  part_way,  // maybe neither: the change stopped somewhere inside it, and nothing can
             // take it back or finish it
  journal_kept,  // neither yet: the journal keeps the change, the next start repairs it
};

// A change that Abort cut short (at the hard-error prompt, or a signal answering it), for
// the last word to the user.
struct CutShort {
  std::string change;  // "Insert Block of 5 bytes at 100"
  LeftAs left = LeftAs::part_way;
};

// What writing the page back did.
enum class PageWrite : uint8_t {
  written,
  shortened,  // the file is shorter now: bytes past its end were not written
  failed,
};

// The one open file: its handle, names, size, the page that is shown and edited, and its
// read-only and backup state. Every read and write of the file goes through here, and
// every write through one place (write_primitive and its kin in current_file.cpp), so a
// rule for all changes is added once. Offsets and sizes are 64-bit; for files under 2 GiB
// every value is the one a 32-bit program would hold.
class CurrentFile {
 public:
  static constexpr size_t kNameMax = 12;
  static constexpr size_t kFullPathMax = 79;  // data path, backslash and file name
  static constexpr int kPageBytes = 320;
  using PageBuffer = std::array<uint8_t, kPageBytes>;

  explicit CurrentFile(Dos& dos) : dos_(dos) {}
  CurrentFile(const CurrentFile&) = delete;
  CurrentFile& operator=(const CurrentFile&) = delete;
  ~CurrentFile() { close(); }

  // Opens path for reading and writing, or for reading only when it may only be read, as
  // `name` (8.3, shown in the panel). The page goes to 0, nothing is loaded, no backup is
  // made. A failure leaves no file open and returns the error.
  DosError open(std::string_view path, std::string_view name, std::string host_name = {});
  // A write-out that fails here has been through the hard-error handler, which retried
  // until the user chose Abort: there is nobody left to tell.
  void close();

  bool is_open() const { return handle_ > 0; }
  // Opened for reading only (the user may not write it, or a block device): it can be
  // viewed, searched, counted and printed; whatever would change it is refused.
  bool read_only() const { return read_only_; }
  const std::string& file_name() const { return file_name_; }  // 8.3, at most 12 characters
  const std::string& full_path() const { return full_path_; }  // the path it was opened under
  // The host's own name (code page 437) when file_name is only its alias
  // ("Quarterly Report.text" for QUARTE~1.TEX); empty for a plain 8.3 name.
  const std::string& host_name() const { return host_name_; }
  int64_t file_size() const { return file_size_; }
  const std::string& backup_name() const { return backup_name_; }
  bool backup_made() const { return backup_made_; }

  // Reading, for the walks over the whole file and the listing: up to n bytes at offset,
  // fewer only at the end of the file.
  DosResult<int32_t> read_at(int64_t offset, void* buffer, int32_t n);
  // The size the file has now (another program may have changed it), recorded as
  // file_size; the recorded one when it cannot be measured.
  int64_t refresh_size();
  DosResult<FileStamp> stamp();

  // The page: the 320 bytes at page_offset, read by load_page and edited in memory.
  int64_t page_offset() const { return page_offset_; }
  void set_page_offset(int64_t offset) { page_offset_ = offset; }
  // True while the page buffer holds the bytes at page_offset as they were read (and
  // maybe edited since); every change of the file makes it false.
  bool page_loaded() const { return loaded_offset_ == page_offset_; }
  int64_t loaded_offset() const { return loaded_offset_; }  // kNoPage: nothing loaded
  // Reads the page at page_offset afresh (nothing at a negative offset).
  void load_page();
  const PageBuffer& page() const { return page_; }
  int16_t page_length() const { return page_length_; }
  // Edits one byte of the loaded page in memory; the file is not written.
  void set_page_byte(int index, uint8_t value);
  bool page_modified() const { return page_modified_; }
  // Forgets the page's edits; the page is read again when it is shown next.
  void drop_page_changes();
  // The whole page, unchanged bytes included, at the offset it was read from; a file that
  // another program shortened meanwhile is not lengthened again. Written, the page holds
  // no changes any more; either way it is read again when it is shown next.
  PageWrite write_page();

  // Removes up to length bytes at position (never beyond the end) or inserts length zero
  // bytes in front of it, on the size measured by the last refresh_size.
  MoveResult delete_bytes(int64_t position, int64_t length);
  MoveResult insert_zeros(int64_t position, int64_t length);
  // A longer file gets zero bytes at its end, a shorter one is cut.
  DosError set_size(int64_t size);
  DosError set_stamp(FileStamp stamp);

  // A change made of many writes (a case conversion, a replace): begun and ended once,
  // every byte it writes through overwrite. Ends when it goes out of scope, also when an
  // Abort unwinds through it.
  class Change {
   public:
    Change(CurrentFile& file, ChangeKind kind, std::string description);
    ~Change();
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;
    // Writes n bytes at offset; returns what the write returned.
    DosResult<int32_t> overwrite(int64_t offset, const uint8_t* bytes, int32_t n);

   private:
    CurrentFile& file_;
  };

  // The change that an Abort unwound through, if one did.
  const std::optional<CutShort>& cut_short() const { return cut_short_; }

  // Copies the file to backup_name with the file closed (the copy reads it), then calls
  // then(copied), which reports and opens the file again as the program does; backup_made
  // is the copy's result afterwards.
  void copy_backup(const std::function<void(bool copied)>& then);
  // Removes the backup file; a removed backup counts as not made.
  DosError erase_backup();

 private:
  // The choke point: every write of the file goes through these.
  DosResult<int32_t> write_primitive(int64_t offset, const uint8_t* bytes, int32_t n);
  MoveResult move_primitive(bool insert, int64_t position, int64_t length);
  DosError resize_primitive(int64_t size);
  DosError stamp_primitive(FileStamp stamp);
  void file_changed() { loaded_offset_ = kNoPage; }

  // One change in progress, from its first write to its last. When an Abort (thrown by
  // the hard-error handler) unwinds through it, the change is noted as cut short; the
  // outermost scope of a change is the one noted.
  class InProgress {
   public:
    InProgress(CurrentFile& file, std::string description);
    ~InProgress();
    InProgress(const InProgress&) = delete;
    InProgress& operator=(const InProgress&) = delete;

   private:
    CurrentFile& file_;
    std::string description_;
    int unwinding_ = 0;
    bool outermost_ = false;
  };

  Dos& dos_;
  int16_t handle_ = 0;  // 0: no file open
  bool read_only_ = false;
  std::string file_name_;
  std::string full_path_;
  std::string host_name_;
  int64_t file_size_ = 0;
  int64_t page_offset_ = 0;
  int64_t loaded_offset_ = kNoPage;
  alignas(64) PageBuffer page_{};
  int16_t page_length_ = 0;
  bool page_modified_ = false;
  std::string backup_name_;
  bool backup_made_ = false;
  bool in_change_ = false;
  bool in_progress_ = false;
  std::optional<CutShort> cut_short_;
  std::optional<InProgress> change_in_progress_;  // the Change's
};

// The backup's full path: the path's extension replaced by BK! (a dot in a directory name
// counts when the file name has none).
std::string backup_name(std::string_view full_path);

}  // namespace bl
