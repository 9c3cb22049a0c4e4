#include "document/current_file.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>
#include <utility>

#include "document/file_stamp_text.h"

namespace bl {

DosError CurrentFile::open(std::string_view path, std::string_view name, std::string host_name) {
  close();
  const DosResult<int16_t> opened = dos_.open(path, OpenMode::read);
  if (!opened.ok() || opened.value <= 0) {
    handle_ = 0;
    file_size_ = 0;
    read_only_ = false;
    return opened.ok() ? DosError::invalid_handle : opened.error;
  }
  handle_ = opened.value;
  writing_ = false;
  // A file that can be read but not written is viewed, never changed.
  read_only_ = !dos_.may_write(path);
  file_name_ = std::string(name);
  full_path_ = std::string(path);
  host_name_ = std::move(host_name);
  open_journal();
  const DosResult<int64_t> end = dos_.seek(handle_, 0, SeekFrom::end);
  file_size_ = end.ok() ? end.value : 0;
  page_offset_ = 0;
  loaded_offset_ = kNoPage;
  page_length_ = 0;
  page_modified_ = false;
  changed_.reset();
  backup_name_ = bl::backup_name(path);
  backup_made_ = false;
  return DosError::none;
}

// The journal first: another BYTELORE may hold the file, and a change an earlier run left
// half done is repaired (through a handle open for writing) before the file is shown.
void CurrentFile::open_journal() {
  locked_by_another_ = false;
  if (read_only_) return;
  if (journal_.open(full_path_) == FileJournal::Opened::locked) {
    locked_by_another_ = true;
    read_only_ = true;
    return;
  }
  if (Journal* j = journal_.journal(); j != nullptr && j->in_change()) journal_.tell(settle_change());
}

void CurrentFile::close() {
  journal_.close();
  if (handle_ > 0) (void)dos_.close(handle_);
  handle_ = 0;
  writing_ = false;
}

DosResult<int32_t> CurrentFile::read_at(int64_t offset, void* buffer, int32_t n) {
  if (const DosResult<int64_t> s = dos_.seek(handle_, offset, SeekFrom::start); !s.ok()) return s.error;
  const DosResult<int32_t> r = dos_.read(handle_, buffer, n);
  // Inside a change the journal may still hold back bytes written: they are read as written.
  if (Journal* j = journal_.journal(); r.ok() && in_change_ && j != nullptr)
    j->overlay(offset, static_cast<uint8_t*>(buffer), r.value);
  return r;
}

std::unique_ptr<FileView> CurrentFile::view_at(int64_t offset, int64_t n) {
  if (in_change_ || handle_ <= 0) return nullptr;
  return dos_.view(handle_, offset, n);
}

int64_t CurrentFile::refresh_size() {
  const DosResult<int64_t> end = dos_.seek(handle_, 0, SeekFrom::end);
  if (end.ok()) file_size_ = end.value;
  return file_size_;
}

DosResult<FileStamp> CurrentFile::stamp() { return dos_.get_stamp(handle_); }

void CurrentFile::load_page() {
  loaded_offset_ = page_offset_;
  int32_t got = 0;
  if (page_offset_ >= 0) {
    // An absolute seek on the open file fails only for a bad handle; the read reports it.
    (void)dos_.seek(handle_, page_offset_, SeekFrom::start);
    const DosResult<int32_t> r = dos_.read(handle_, page_.data(), kPageBytes);
    got = r.ok() ? std::clamp<int32_t>(r.value, 0, kPageBytes) : 0;
    (void)dos_.seek(handle_, page_offset_, SeekFrom::start);
  }
  page_length_ = static_cast<int16_t>(got);
}

DosError CurrentFile::set_page_byte(int index, uint8_t value) {
  if (index < 0 || index >= kPageBytes || !page_loaded()) return DosError::invalid_function;
  if (!page_modified_)
    if (const DosError e = begin_writing(0); e != DosError::none) return e;
  page_[static_cast<size_t>(index)] = value;
  changed_.set(static_cast<size_t>(index));
  page_modified_ = true;
  return DosError::none;
}

void CurrentFile::drop_page_changes() {
  const bool was_modified = page_modified_;
  page_modified_ = false;
  changed_.reset();
  loaded_offset_ = kNoPage;
  // Nothing of it was written: the close of the handle has nothing to report.
  if (was_modified) (void)end_writing();
}

PageWriteResult CurrentFile::write_page() {
  const int64_t at = loaded_offset_;
  if (!page_modified_) return {};
  if (at < 0) return {PageWrite::failed, DosError::invalid_function};
  if (const DosError e = begin_writing(0); e != DosError::none) return {PageWrite::failed, e};
  const DosResult<int64_t> end = dos_.seek(handle_, 0, SeekFrom::end);
  if (!end.ok()) return {PageWrite::failed, end.error};
  const auto n = static_cast<int32_t>(std::clamp<int64_t>(end.value - at, 0, page_length_));
  DosError e = write_changed_runs(at, n);
  if (e == DosError::declined) {
    drop_page_changes();
    return {PageWrite::declined, e};
  }
  if (e == DosError::none) e = dos_.commit(handle_);
  if (e != DosError::none) {
    // The page keeps the user's bytes and stays shown, so they can be written again.
    loaded_offset_ = at;
    return {PageWrite::failed, e};
  }
  const std::bitset<kPageBytes> changed = changed_;
  page_modified_ = false;
  changed_.reset();
  if (const DosError closed = end_writing(); closed != DosError::none) {
    // Nothing counts as written that its close did not confirm: the page stays changed.
    page_modified_ = true;
    changed_ = changed;
    loaded_offset_ = at;
    return {PageWrite::failed, closed};
  }
  file_changed();
  return {n < page_length_ ? PageWrite::shortened : PageWrite::written, DosError::none};
}

MoveOutcome CurrentFile::delete_bytes(int64_t position, int64_t length) {
  if (const DosError e = begin_writing(0); e != DosError::none) return {MoveResult::refused, e};
  MoveOutcome out{move_primitive(false, position, length), DosError::none};
  if (out.result != MoveResult::done) out.error = DosError::write_fault;
  if (const DosError closed = end_writing(); closed != DosError::none && out.error == DosError::none)
    out = {MoveResult::failed, closed};
  return out;
}

MoveOutcome CurrentFile::insert_zeros(int64_t position, int64_t length) {
  if (const DosError e = begin_writing(length); e != DosError::none) return {MoveResult::refused, e};
  MoveOutcome out{move_primitive(true, position, length), DosError::none};
  if (out.result != MoveResult::done) out.error = DosError::write_fault;
  if (const DosError closed = end_writing(); closed != DosError::none && out.error == DosError::none)
    out = {MoveResult::failed, closed};
  return out;
}

DosError CurrentFile::set_size(int64_t size) {
  if (const DosError e = begin_writing(size - file_size_); e != DosError::none) return e;
  DosError e = resize_primitive(size);
  if (e == DosError::none) file_size_ = size;
  if (const DosError closed = end_writing(); e == DosError::none) e = closed;
  return e;
}

DosError CurrentFile::set_stamp(FileStamp stamp) {
  if (const DosError e = begin_writing(0); e != DosError::none) return e;
  DosError e = stamp_primitive(stamp);
  if (const DosError closed = end_writing(); e == DosError::none) e = closed;
  return e;
}

CurrentFile::Change::Change(CurrentFile& file, ChangeKind, std::string description) : file_(file) {
  refusal_ = file_.begin_writing(0);
  Journal* j = file_.journal_.journal();
  if (refusal_ == DosError::none && j != nullptr) {
    const ChangeOutcome begun = j->begin_overwrite(description);
    if (begun != ChangeOutcome::done) {
      refusal_ = begun == ChangeOutcome::declined ? DosError::declined : file_.journal_.last_error();
      (void)file_.end_writing();
    }
  }
  file_.in_change_ = refusal_ == DosError::none;
  if (file_.in_change_) file_.change_in_progress_.emplace(file_, std::move(description));
}

// Unwinding (the hard-error handler's Abort): the journal keeps the change for
// settle_change or the next start; nothing more is written on the way out.
CurrentFile::Change::~Change() {
  if (std::uncaught_exceptions() == 0) {
    (void)finish();
    return;
  }
  file_.change_in_progress_.reset();  // notes the change as cut short
  file_.in_change_ = false;
  file_.file_changed();
}

CurrentFile::InProgress::InProgress(CurrentFile& file, std::string description)
    : file_(file), description_(std::move(description)), unwinding_(std::uncaught_exceptions()),
      outermost_(!file.in_progress_) {
  file_.in_progress_ = true;
}

// Unwinding here means Abort: the change's own writes stopped somewhere inside it. This
// is where the journal settles it: taken back (LeftAs::before), completed (after), or,
// when it cannot write the file now, kept for the next start (journal_kept).
CurrentFile::InProgress::~InProgress() {
  if (!outermost_) return;
  file_.in_progress_ = false;
  if (std::uncaught_exceptions() <= unwinding_) return;
  LeftAs left = LeftAs::journal_kept;
  try {
    switch (file_.settle_change().what) {
      case RepairReport::What::restored_before: left = LeftAs::before; break;
      case RepairReport::What::restored_after: left = LeftAs::after; break;
      case RepairReport::What::none: left = file_.journal_.journal() == nullptr ? LeftAs::part_way : LeftAs::before; break;
      default: break;
    }
  } catch (...) {
    // Settling is tried once on the way out; what it could not do, the next start does.
  }
  file_.cut_short_ = CutShort{description_, left};
}

DosError CurrentFile::Change::finish() {
  if (finished_ || refusal_ != DosError::none) return refusal_ == DosError::declined ? refusal_ : DosError::none;
  finished_ = true;
  file_.in_change_ = false;
  file_.file_changed();
  Journal* j = file_.journal_.journal();
  DosError e = DosError::none;
  switch (j != nullptr ? j->end_overwrite() : ChangeOutcome::failed) {
    case ChangeOutcome::done: break;
    case ChangeOutcome::declined: e = DosError::declined; break;
    case ChangeOutcome::failed:
      // What was cut short is taken back: the file is as before the change.
      e = file_.journal_.last_error();
      taken_back_ = file_.settle_change().what == RepairReport::What::restored_before;
      break;
  }
  const DosError closed = file_.end_writing();
  file_.change_in_progress_.reset();  // ended: an Abort from here on is no longer inside it
  return e != DosError::none ? e : closed;
}

DosResult<int32_t> CurrentFile::Change::overwrite(int64_t offset, const uint8_t* bytes, int32_t n,
                                                  const uint8_t* old_bytes) {
  if (refusal_ != DosError::none) return refusal_;
  return file_.write_primitive(offset, bytes, n, old_bytes);
}

void CurrentFile::copy_backup(const std::function<void(bool)>& then) {
  // The copy stand-in takes the two paths as operands only and has no length limit, so
  // paths of any length are copied; a line it does not take is refused, never run.
  const std::string from = full_path_, to = backup_name_;
  close();
  const bool copied = dos_.run_command("copy " + from + " " + to + " >nul") == 0;
  then(copied);
  backup_made_ = copied;
}

DosError CurrentFile::erase_backup() {
  const DosError e = dos_.remove(backup_name_);
  if (e == DosError::none) backup_made_ = false;
  return e;
}

// ---------------------------------------------------------------------------------------
// Writing mode. The file is open for reading while nothing is being changed, so viewing
// never makes it busy; a change reopens it for reading and writing (which locks it), and
// the handle goes back to reading only once the change is written and none is pending.
// ---------------------------------------------------------------------------------------

DosError CurrentFile::begin_writing(int64_t grow_by) {
  if (handle_ <= 0) return DosError::invalid_handle;
  if (read_only_) return DosError::access_denied;
  if (!writing_) {
    const DosError e = reopen(OpenMode::read_write);
    if (e == DosError::access_denied) read_only_ = !dos_.may_write(full_path_);
    if (!writing_) return e;
  }
  DosError e = check_identity();
  if (e == DosError::none) e = check_room(grow_by);
  // A change refused here leaves nothing pending: back to reading where the path allows.
  if (e != DosError::none) (void)end_writing();
  return e;
}

DosError CurrentFile::end_writing() {
  if (!writing_ || page_modified_ || in_change_) return DosError::none;
  if (const DosError e = dos_.commit(handle_); e != DosError::none) return e;
  return reopen(OpenMode::read);
}

// Opens the path again in mode and takes the new handle in place of the old one, once it
// is known to be the same file (writing_ then says which mode it is in). The close of a
// written handle is what a network file system or a quota reports a lost write-out at:
// it is the result when going back to reading. A handle that was only read has nothing
// to report.
DosError CurrentFile::reopen(OpenMode mode) {
  const DosResult<int16_t> opened = dos_.open(full_path_, mode);
  if (!opened.ok()) return opened.error == DosError::file_not_found ? DosError::invalid_disk_change : opened.error;
  if (dos_.handle_id(opened.value) != dos_.handle_id(handle_)) {
    (void)dos_.close(opened.value);  // opened and never written
    return DosError::invalid_disk_change;
  }
  const DosError closed = dos_.close(handle_);
  handle_ = opened.value;
  writing_ = mode != OpenMode::read;
  return writing_ ? DosError::none : closed;
}

// A file another program replaced (renamed over it) or deleted lives on as an orphan
// under this handle: nothing is written into it.
DosError CurrentFile::check_identity() {
  const std::optional<FileId> open_file = dos_.handle_id(handle_);
  if (!open_file) return DosError::none;  // a Dos that cannot tell
  return dos_.file_id(full_path_) == open_file ? DosError::none : DosError::invalid_disk_change;
}

// Refused before anything changes: a full disk met half-way would only come back as a
// prompt that no retry can answer.
DosError CurrentFile::check_room(int64_t grow_by) {
  if (grow_by <= 0) return DosError::none;
  const DosResult<int64_t> room = dos_.free_space(handle_);
  return room.ok() && room.value < grow_by ? DosError::disk_full : DosError::none;
}

// The runs of changed bytes among the first n of the page, each in one write, all of them
// one change of the journal ("Write it").
DosError CurrentFile::write_changed_runs(int64_t at, int32_t n) {
  Journal* j = journal_.journal();
  if (j == nullptr) return DosError::access_denied;
  switch (j->begin_overwrite("Write it (page at " + std::to_string(at) + ")")) {
    case ChangeOutcome::done: break;
    case ChangeOutcome::declined: return DosError::declined;
    case ChangeOutcome::failed: return journal_.last_error();
  }
  in_change_ = true;
  const DosError e = write_runs(at, n);
  in_change_ = false;
  const ChangeOutcome end = e == DosError::none ? j->end_overwrite() : ChangeOutcome::failed;
  if (end == ChangeOutcome::done) return DosError::none;
  (void)settle_change();
  if (end == ChangeOutcome::declined || j->declined()) return DosError::declined;
  return e != DosError::none ? e : journal_.last_error();
}

DosError CurrentFile::write_runs(int64_t at, int32_t n) {
  for (int32_t i = 0; i < n;) {
    if (!changed_[static_cast<size_t>(i)]) {
      ++i;
      continue;
    }
    int32_t j = i;
    while (j < n && changed_[static_cast<size_t>(j)]) ++j;
    const DosResult<int32_t> w = write_primitive(at + i, page_.data() + i, j - i);
    if (!w.ok()) return w.error;
    if (w.value != j - i) return DosError::write_fault;
    i = j;
  }
  return DosError::none;
}

// ---------------------------------------------------------------------------------------
// The choke point. Every write of the open file is one of the four primitives below, and
// nothing else in the program writes it. JOURNAL FIRST: before each primitive touches the
// file, the journal records what it needs to roll the primitive back or complete it:
//   write_primitive  offset, old length n (the n bytes now at offset), the n new bytes
//   move_primitive   insert or delete, position, length, the size before the move
//   resize_primitive the size before and after (a cut also the bytes cut off)
//   stamp_primitive  the stamp before and after
// in_change_ tells a primitive that belongs to a Change from one that is a change alone.
// ---------------------------------------------------------------------------------------

DosResult<int32_t> CurrentFile::write_primitive(int64_t offset, const uint8_t* bytes, int32_t n,
                                                const uint8_t* old_bytes) {
  file_changed();
  const InProgress change(*this, "A write of " + std::to_string(n) + " bytes at " + std::to_string(offset));
  Journal* j = journal_.journal();
  // Writes belong to a change the journal has begun (a page's "Write it", a case change,
  // a replace).
  if (j == nullptr || !in_change_) return DosError::access_denied;
  if (j->declined()) return DosError::declined;
  if (j->overwrite(offset, bytes, n, old_bytes)) return n;
  return j->declined() ? DosError::declined : journal_.last_error();
}

MoveResult CurrentFile::move_primitive(bool insert, int64_t position, int64_t length) {
  file_changed();
  Journal* j = journal_.journal();
  if (j == nullptr) return MoveResult::failed;
  const int64_t size = file_size_;
  if (insert && length > std::numeric_limits<int64_t>::max() - size) return MoveResult::cannot_grow;
  const std::string label = (insert ? "Insert Block of " : "Delete Block of ") + std::to_string(length) +
                            (length == 1 ? " byte at " : " bytes at ") + std::to_string(position);
  const InProgress change(*this, label);
  switch (insert ? j->insert(position, length, label) : j->remove(position, length, label)) {
    case ChangeOutcome::done:
      file_size_ = insert ? size + length : size - length;
      return MoveResult::done;
    case ChangeOutcome::declined:
      return MoveResult::declined;
    case ChangeOutcome::failed:
      break;
  }
  // Part of the move may be done: settled, it is complete or the file is as before, and the
  // size is what the file now says it is. An insertion that could not even lengthen the
  // file has moved nothing.
  const RepairReport settled = settle_change();
  if (settled.what == RepairReport::What::restored_after) {
    file_size_ = insert ? size + length : size - length;
    return MoveResult::done;
  }
  return insert && refresh_size() == size ? MoveResult::cannot_grow : MoveResult::failed;
}

// What a size or stamp change came to; one that failed is settled first, so that the
// file is before or after it.
DosError CurrentFile::change_result(ChangeOutcome outcome) {
  switch (outcome) {
    case ChangeOutcome::done: return DosError::none;
    case ChangeOutcome::declined: return DosError::declined;
    case ChangeOutcome::failed: break;
  }
  const DosError e = journal_.last_error();
  (void)settle_change();
  return e;
}

DosError CurrentFile::resize_primitive(int64_t size) {
  file_changed();
  Journal* j = journal_.journal();
  if (j == nullptr) return DosError::access_denied;
  const std::string label = "edit Size from " + std::to_string(file_size_) + " to " + std::to_string(size) + " bytes";
  const InProgress change(*this, label);
  return change_result(j->resize(size, label));
}

DosError CurrentFile::stamp_primitive(FileStamp stamp) {
  Journal* j = journal_.journal();
  if (j == nullptr) return DosError::access_denied;
  const DosResult<FileStamp> now = dos_.get_stamp(handle_);
  const bool date = !now.ok() || now.value.date != stamp.date;
  const std::string label = date ? "edit Date to " + date_text(stamp) : "edit Time to " + time_text(stamp);
  return change_result(j->set_stamp(stamp, label));
}

bool CurrentFile::undo(std::string& message) {
  if (const DosError e = begin_writing(0); e != DosError::none) {
    message = e == DosError::access_denied ? " File is read-only. ~" : " Nothing can be undone now: " + error_text(e) + ". ~";
    return false;
  }
  const bool changed = journal_.undo(message);
  if (changed) {
    file_changed();
    refresh_size();
  }
  (void)end_writing();
  return changed;
}

RepairReport CurrentFile::settle_change() {
  Journal* j = journal_.journal();
  if (j == nullptr || !j->in_change()) return {};
  const bool was_writing = writing_;
  if (!was_writing && begin_writing(0) != DosError::none) return {};
  const RepairReport report = j->settle();
  file_changed();
  refresh_size();
  if (!was_writing) (void)end_writing();
  return report;
}

std::string backup_name(std::string_view full_path) {
  std::string name(full_path);
  size_t dot = std::string::npos;
  for (size_t i = name.size(); i-- > 1;) {
    if (name[i] == '.') {
      dot = i;
      break;
    }
  }
  if (dot != std::string::npos)
    name.resize(dot + 1);
  else
    name += '.';
  return name + "BK!";
}

}  // namespace bl
