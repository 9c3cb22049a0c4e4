#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/journal_format.h"
#include "platform/dos.h"

namespace bl {

class ChangeTarget;
class StateFile;
class StateFiles;
class StateLock;

struct JournalLimits {
  int64_t undo_limit = int64_t{1} << 30;  // bytes the state folder may hold
  int64_t epoch_bytes = 64 << 20;        // the largest piece of a move between two syncs
  int64_t batch_bytes = 16 << 20;        // bytes of an overwrite held back per sync
  int64_t segment_bytes = 64 << 20;      // a segment this large gets no further changes
};

// The undo limit: BYTELORE_UNDO_LIMIT in MiB when set to a number, else the smaller of
// 1 GiB and a tenth of the free space (free_bytes < 0: unknown, 1 GiB).
int64_t undo_limit(const std::optional<std::string>& variable, int64_t free_bytes);

enum class ChangeOutcome {
  done,
  declined,  // the user chose not to go on without undo: nothing changed
  failed,    // the file could not be read or written; it is as before, or see pending()
};

enum class UndoOutcome { done, nothing, changed_by_other, failed };

// What a start found in the journal of a file.
struct RepairReport {
  enum class What {
    none,             // nothing was interrupted
    restored_before,  // the interrupted change was taken back
    restored_after,   // the interrupted change was completed
    kept_aside,       // the file was changed since: the journal was put aside, not applied
    refused,          // the journal is damaged or of another version: put aside, not applied
    failed,           // the repair could not write the file; the journal stays for next time
  };
  What what = What::none;
  std::string label;  // the interrupted change
};

// The journal of one open file: every change to the file goes through it. Before a change
// writes to the file, enough is on the disk to take it back or complete it whatever moment
// the process dies at; afterwards its undo data stays, up to the undo limit.
//
// Order of writes (see docs/architecture.md): a change's begin frame and before-images are
// synced before the file is written; the file is committed before the end frame is written;
// a move syncs a scratch slot before each epoch's writes and commits the file after them.
class Journal {
 public:
  // `id` names the file's journal ("<device>-<inode>"); `dos_path` is recorded so that a
  // start can find the file again.
  Journal(StateFiles& store, ChangeTarget& target, std::string id, std::string dos_path, JournalLimits limits);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Takes the lock and reads the journal, repairing an interrupted change (or, without
  // repair_now, keeping it for settle). false when another process holds the lock (the
  // file is being changed by another BYTELORE).
  bool attach(RepairReport& report, bool repair_now = true);
  // True when changes are journalled (the state folder can be written).
  bool available() const { return available_; }

  // Asked when a change cannot be undone (its undo data exceeds the limit, or the journal
  // cannot be written); true: go on without undo.
  void set_confirm(std::function<bool()> confirm) { confirm_ = std::move(confirm); }

  // One overwrite change: begin, any number of overwrites, end. Reads between them go
  // through read() to see the change's bytes, which may still be held back.
  ChangeOutcome begin_overwrite(const std::string& label);
  // old_bytes: what the range holds now, when the caller has just read it (else it is read).
  // Bytes are held back (copied) until their batch's before-images are synced; a write of
  // half a batch or more with nothing held back is written at once, after that sync.
  [[nodiscard]] bool overwrite(int64_t at, const uint8_t* bytes, int32_t n, const uint8_t* old_bytes = nullptr);
  // Bytes read (fewer at the end of the file), -1 on failure.
  int32_t read(int64_t at, uint8_t* buffer, int32_t n);
  // n bytes at `at` just read from the file: the held-back bytes over them are put in.
  void overlay(int64_t at, uint8_t* buffer, int32_t n) const;
  ChangeOutcome end_overwrite();
  // Takes back the overwrite change in progress (a signal, or the user stopping it).
  bool roll_back();
  // True between begin_overwrite and end_overwrite, and while a change that failed part-way
  // waits for settle.
  bool in_change() const { return active_.has_value(); }
  // The overwrite change in progress was given up (and taken back) at the user's word.
  bool declined() const { return declined_; }
  // Brings the file to a state before or after the change in progress or cut short: an
  // overwrite is taken back, a move or an undo is completed. The report says which (what
  // is none when nothing was in progress); a change cannot start until this succeeded.
  RepairReport settle();

  ChangeOutcome insert(int64_t position, int64_t length, const std::string& label);
  ChangeOutcome remove(int64_t position, int64_t length, const std::string& label);
  ChangeOutcome resize(int64_t size, const std::string& label);
  ChangeOutcome set_stamp(FileStamp stamp, const std::string& label);

  // Takes back the last change; label names it.
  UndoOutcome undo(std::string& label);
  size_t undo_depth() const { return stack_.size(); }
  // Bytes of journal in the state folder.
  int64_t folder_bytes();

 private:
  struct BeforeRef {
    std::string segment;
    Frame frame;
  };
  struct Change {
    uint64_t number = 0;
    std::string segment;  // where its begin frame is
    ChangeRecord record;
    FileIdentity after;
    std::vector<BeforeRef> befores;
    bool complete = false;
  };
  struct Span {
    int64_t at;
    int32_t n;
    size_t data;  // offset in held_
  };

  std::string segment_name(uint64_t index) const;
  bool open_segment_for_append(int64_t need);
  bool append(FrameType type, uint64_t change, const void* payload, size_t length, bool sync);
  bool ensure_room(int64_t need);
  bool make_room(int64_t need);
  void drop_history();
  void load(RepairReport& report, bool repair_now);
  void refuse_all(const std::string& prefix);
  void repair(Change& pending, RepairReport& report);
  bool restore_before(const Change& change);
  bool apply_befores(const Change& change);
  bool finish_undo(Change& undo, const Change& target_change);
  ChangeOutcome start(ChangeRecord record, int64_t undo_bytes, bool& journalled);
  bool finish(bool journalled);
  bool save_range(int64_t at, int64_t n);
  bool save_entries();
  bool flush_held();
  StateFile* scratch();
  ChangeOutcome journal_unavailable();

  StateFiles& store_;
  ChangeTarget& target_;
  std::string id_;
  std::string dos_path_;
  JournalLimits limits_;
  std::function<bool()> confirm_;
  std::unique_ptr<StateLock> lock_;
  bool available_ = false;

  std::vector<std::string> segments_;  // oldest first
  std::unique_ptr<StateFile> current_;  // the newest segment, appended to
  int64_t current_end_ = 0;
  uint64_t next_segment_ = 1;
  uint64_t next_change_ = 1;
  std::unique_ptr<StateFile> scratch_;

  std::vector<Change> stack_;     // complete changes that can be undone, oldest first
  std::optional<Change> active_;  // the change in progress
  bool active_journalled_ = false;
  bool declined_ = false;

  // An overwrite's bytes held back until their before-images are synced.
  std::vector<uint8_t> held_;
  std::vector<Span> spans_;
  std::vector<uint8_t> entries_;
  std::vector<uint8_t> old_;
};

// The name of a file's journal: its device and inode.
std::string journal_id(const FileIdentity& identity);

}  // namespace bl
