#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "document/block_move.h"
#include "document/file_journal.h"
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
  failed,     // error says why; the page keeps its changes, so it can be written again
  declined,   // it could not have been undone, and the user chose not to write it
};
struct PageWriteResult {
  PageWrite outcome = PageWrite::written;
  DosError error = DosError::none;
};

// What a block move did; error says why it was refused or failed.
struct MoveOutcome {
  MoveResult result = MoveResult::done;
  DosError error = DosError::none;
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

  explicit CurrentFile(Dos& dos) : dos_(dos), journal_(dos, handle_) {}
  CurrentFile(const CurrentFile&) = delete;
  CurrentFile& operator=(const CurrentFile&) = delete;
  ~CurrentFile() { close(); }

  // Opens path for reading, as `name` (8.3, shown in the panel): viewing never makes a
  // file busy. It is opened again for writing (and locked) when a change begins, and for
  // reading only when no change is pending any more. It is read-only when the user may
  // not write it. The page goes to 0, nothing is loaded, no backup is made. A failure
  // leaves no file open and returns the error.
  DosError open(std::string_view path, std::string_view name, std::string host_name = {});
  // Whatever was changed has been written and closed by then: a handle open for reading
  // has nothing to report.
  void close();

  bool is_open() const { return handle_ > 0; }
  // The journal every change goes through (set once by the program, before any file opens).
  void set_journal_setup(JournalSetup setup) { journal_.set_setup(std::move(setup)); }
  // Opened read-only because another BYTELORE is changing the file.
  bool locked_by_another() const { return locked_by_another_; }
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
  // The bytes read_at would give, in place; null inside a change (the journal may hold
  // bytes back) and wherever the host cannot map them: read_at then.
  std::unique_ptr<FileView> view_at(int64_t offset, int64_t n);
  // The size the file has now (another program may have changed it), recorded as
  // file_size; the recorded one when it cannot be measured.
  int64_t refresh_size();
  DosResult<FileStamp> stamp();
  // Which file is open, by device and inode: an output with the same identity is this
  // file, whatever name leads to it. Nothing when no file is open.
  std::optional<FileId> identity() { return is_open() ? dos_.handle_id(handle_) : std::nullopt; }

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
  // Edits one byte of the loaded page in memory; the file is not written. The first edit
  // of a page begins a change (the file opened for writing): refused with its reason
  // when it cannot be, and always on a page that is not loaded.
  [[nodiscard]] DosError set_page_byte(int index, uint8_t value);
  bool page_modified() const { return page_modified_; }
  bool byte_changed(int index) const { return index >= 0 && index < kPageBytes && changed_[static_cast<size_t>(index)]; }
  // Forgets the page's edits; the page is read again when it is shown next.
  void drop_page_changes();
  // The bytes the user changed, in runs, at the offset the page was read from, so that
  // what another program changed in the same page meanwhile stays; a file shortened
  // meanwhile is not lengthened again. Written and on the disk, the page holds no changes
  // any more and is read again when it is shown next; failed, it keeps them.
  PageWriteResult write_page();

  // Removes up to length bytes at position (never beyond the end) or inserts length zero
  // bytes in front of it, on the size measured by the last refresh_size. An insertion the
  // disk has no room for is refused (disk_full) before anything changes.
  MoveOutcome delete_bytes(int64_t position, int64_t length);
  MoveOutcome insert_zeros(int64_t position, int64_t length);
  // A longer file gets zero bytes at its end, a shorter one is cut; a growth the disk has
  // no room for is refused (disk_full) before anything changes.
  DosError set_size(int64_t size);
  DosError set_stamp(FileStamp stamp);
  // The bytes still free on the file's disk; unknown when it cannot be measured.
  DosResult<int64_t> free_space() { return dos_.free_space(handle_); }

  // A change made of many writes (a case conversion, a replace): begun and ended once,
  // every byte it writes through overwrite. Ends when it goes out of scope, also when an
  // Abort unwinds through it.
  // Takes back the last change written (Alt+Backspace); message says what was undone, or
  // why nothing was. True when the file changed.
  bool undo(std::string& message);
  // Brings the file to its state before or after the change in progress or cut short: an
  // overwrite is taken back, a block move or an undo completed. What it did, for a message.
  RepairReport settle_change();

  class Change {
   public:
    Change(CurrentFile& file, ChangeKind kind, std::string description);
    ~Change();
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;
    // Writes n bytes at offset; returns what the write returned, or why the change could
    // not begin (nothing is written then).
    // old_bytes, when given, are the bytes read there just before (saves reading them
    // again); declined: the user chose not to go on without undo, and it was taken back.
    DosResult<int32_t> overwrite(int64_t offset, const uint8_t* bytes, int32_t n, const uint8_t* old_bytes = nullptr);
    // Why the change could not begin; none when it did.
    DosError refusal() const { return refusal_; }
    // Writes everything out and goes back to reading only; the result says whether that
    // worked. The destructor does it when nobody did.
    DosError finish();
    // The user chose at its start not to make it: nothing will be written.
    bool declined() const { return refusal_ == DosError::declined; }
    // It failed, and the file is as it was before it.
    bool taken_back() const { return taken_back_; }

   private:
    CurrentFile& file_;
    DosError refusal_ = DosError::none;
    bool finished_ = false;
    bool taken_back_ = false;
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
  DosResult<int32_t> write_primitive(int64_t offset, const uint8_t* bytes, int32_t n,
                                     const uint8_t* old_bytes = nullptr);
  MoveResult move_primitive(bool insert, int64_t position, int64_t length);
  DosError resize_primitive(int64_t size);
  DosError stamp_primitive(FileStamp stamp);
  DosError change_result(ChangeOutcome outcome);
  void file_changed() { loaded_offset_ = kNoPage; }

  // Every change is framed by these. begin_writing opens the file for writing when it is
  // open for reading only, checks that it is still the file its path names, and that the
  // disk has room for grow_by more bytes. end_writing writes it all to the disk and goes
  // back to reading only when no change is pending; its result is that of the close.
  DosError begin_writing(int64_t grow_by);
  DosError end_writing();
  DosError reopen(OpenMode mode);
  DosError check_identity();
  DosError check_room(int64_t grow_by);
  DosError write_changed_runs(int64_t at, int32_t n);
  DosError write_runs(int64_t at, int32_t n);
  void open_journal();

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
  bool writing_ = false;  // handle_ is open for writing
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
  std::bitset<kPageBytes> changed_;  // the page's bytes the user changed
  std::string backup_name_;
  bool backup_made_ = false;
  bool in_change_ = false;
  bool locked_by_another_ = false;
  FileJournal journal_;  // after handle_, which it refers to
  bool in_progress_ = false;
  std::optional<CutShort> cut_short_;
  std::optional<InProgress> change_in_progress_;  // the Change's
};

// The backup's full path: the path's extension replaced by BK! (a dot in a directory name
// counts when the file name has none).
std::string backup_name(std::string_view full_path);

}  // namespace bl
