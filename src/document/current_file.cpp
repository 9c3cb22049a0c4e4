#include "document/current_file.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

#include "document/file_stamp_text.h"

namespace bl {

DosError CurrentFile::open(std::string_view path, std::string_view name, std::string host_name) {
  close();
  // A file that can be read but not written opens read-only instead of being refused.
  DosResult<int16_t> opened = dos_.open(path, OpenMode::read_write);
  read_only_ = false;
  if (opened.error == DosError::access_denied) {
    opened = dos_.open(path, OpenMode::read);
    read_only_ = opened.ok();
  }
  if (!opened.ok() || opened.value <= 0) {
    handle_ = 0;
    file_size_ = 0;
    return opened.ok() ? DosError::invalid_handle : opened.error;
  }
  handle_ = opened.value;
  locked_by_another_ = false;
  // The journal first: it may repair the file, and another BYTELORE may hold it.
  if (!read_only_ && journal_.open(handle_, std::string(path)) == FileJournal::Opened::locked) {
    (void)dos_.close(handle_);
    opened = dos_.open(path, OpenMode::read);
    if (!opened.ok() || opened.value <= 0) {
      handle_ = 0;
      return opened.ok() ? DosError::invalid_handle : opened.error;
    }
    handle_ = opened.value;
    read_only_ = true;
    locked_by_another_ = true;
  }
  file_name_ = std::string(name);
  full_path_ = std::string(path);
  host_name_ = std::move(host_name);
  const DosResult<int64_t> end = dos_.seek(handle_, 0, SeekFrom::end);
  file_size_ = end.ok() ? end.value : 0;
  page_offset_ = 0;
  loaded_offset_ = kNoPage;
  page_length_ = 0;
  page_modified_ = false;
  backup_name_ = bl::backup_name(path);
  backup_made_ = false;
  return DosError::none;
}

void CurrentFile::close() {
  journal_.close();
  if (handle_ > 0) (void)dos_.close(handle_);
  handle_ = 0;
}

DosResult<int32_t> CurrentFile::read_at(int64_t offset, void* buffer, int32_t n) {
  if (const DosResult<int64_t> s = dos_.seek(handle_, offset, SeekFrom::start); !s.ok()) return s.error;
  const DosResult<int32_t> r = dos_.read(handle_, buffer, n);
  // Inside a change the journal may still hold back bytes written: they are read as written.
  if (Journal* j = journal_.journal(); r.ok() && in_change_ && j != nullptr)
    j->overlay(offset, static_cast<uint8_t*>(buffer), r.value);
  return r;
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

void CurrentFile::set_page_byte(int index, uint8_t value) {
  if (index < 0 || index >= kPageBytes) return;
  page_[static_cast<size_t>(index)] = value;
  page_modified_ = true;
}

void CurrentFile::drop_page_changes() {
  page_modified_ = false;
  loaded_offset_ = kNoPage;
}

PageWrite CurrentFile::write_page() {
  const int64_t at = loaded_offset_;
  const DosResult<int64_t> end = dos_.seek(handle_, 0, SeekFrom::end);
  if (!end.ok() || at < 0) return PageWrite::failed;
  const auto n = static_cast<int32_t>(std::clamp<int64_t>(end.value - at, 0, page_length_));
  bool written = n == 0, w_declined = false;
  if (n > 0) {
    const DosResult<int32_t> w = write_primitive(at, page_.data(), n);
    written = w.ok() && w.value == n;
    w_declined = w.error == DosError::declined;
  }
  file_changed();
  if (!written) return w_declined ? PageWrite::declined : PageWrite::failed;
  page_modified_ = false;
  return n < page_length_ ? PageWrite::shortened : PageWrite::written;
}

MoveResult CurrentFile::delete_bytes(int64_t position, int64_t length) {
  return move_primitive(false, position, length);
}

MoveResult CurrentFile::insert_zeros(int64_t position, int64_t length) {
  return move_primitive(true, position, length);
}

DosError CurrentFile::set_size(int64_t size) {
  const DosError e = resize_primitive(size);
  if (e == DosError::none) file_size_ = size;
  return e;
}

DosError CurrentFile::set_stamp(FileStamp stamp) { return stamp_primitive(stamp); }

CurrentFile::Change::Change(CurrentFile& file, ChangeKind, std::string description) : file_(file) {
  file_.in_change_ = true;
  Journal* j = file_.journal_.journal();
  file_.change_declined_ = j != nullptr && j->begin_overwrite(description) == ChangeOutcome::declined;
}

CurrentFile::Change::~Change() {
  // Unwinding (the hard-error handler's Abort): the journal keeps the change for settle_change
  // or the next start; nothing more is written on the way out.
  if (std::uncaught_exceptions() == 0) (void)finish();
  file_.in_change_ = false;
  file_.file_changed();
}

DosError CurrentFile::Change::finish() {
  Journal* j = file_.journal_.journal();
  if (finished_ || j == nullptr || file_.change_declined_) {
    finished_ = true;
    return file_.change_declined_ ? DosError::declined : DosError::none;
  }
  finished_ = true;
  switch (j->end_overwrite()) {
    case ChangeOutcome::done: return DosError::none;
    case ChangeOutcome::declined: return DosError::declined;
    case ChangeOutcome::failed: break;
  }
  // What was cut short is taken back: the file is as before the change.
  taken_back_ = file_.settle_change().what == RepairReport::What::restored_before;
  return DosError::write_fault;
}

bool CurrentFile::Change::declined() const { return file_.change_declined_; }

DosResult<int32_t> CurrentFile::Change::overwrite(int64_t offset, const uint8_t* bytes, int32_t n,
                                                  const uint8_t* old_bytes) {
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
  Journal* j = journal_.journal();
  if (j == nullptr) return DosError::access_denied;  // read-only: no journal, no writes
  if (in_change_) {
    if (change_declined_ || j->declined()) return DosError::declined;
    if (j->overwrite(offset, bytes, n, old_bytes)) return n;
    return j->declined() ? DosError::declined : DosError::write_fault;
  }
  // A write alone (the page's "Write it") is a change of its own.
  switch (j->begin_overwrite("Write it (page at " + std::to_string(offset) + ")")) {
    case ChangeOutcome::done: break;
    case ChangeOutcome::declined: return DosError::declined;
    case ChangeOutcome::failed: return DosError::write_fault;
  }
  const bool written = j->overwrite(offset, bytes, n);
  const ChangeOutcome end = written ? j->end_overwrite() : ChangeOutcome::failed;
  if (end == ChangeOutcome::done) return n;
  (void)settle_change();
  return end == ChangeOutcome::declined || j->declined() ? DosError::declined : DosError::write_fault;
}

MoveResult CurrentFile::move_primitive(bool insert, int64_t position, int64_t length) {
  file_changed();
  Journal* j = journal_.journal();
  if (j == nullptr) return MoveResult::failed;
  const int64_t size = file_size_;
  if (insert && length > std::numeric_limits<int64_t>::max() - size) return MoveResult::cannot_grow;
  const std::string label = (insert ? "Insert Block of " : "Delete Block of ") + std::to_string(length) +
                            (length == 1 ? " byte at " : " bytes at ") + std::to_string(position);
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

DosError CurrentFile::resize_primitive(int64_t size) {
  file_changed();
  Journal* j = journal_.journal();
  if (j == nullptr) return DosError::access_denied;
  const std::string label = "edit Size from " + std::to_string(file_size_) + " to " + std::to_string(size) + " bytes";
  switch (j->resize(size, label)) {
    case ChangeOutcome::done: return DosError::none;
    case ChangeOutcome::declined: return DosError::declined;
    case ChangeOutcome::failed: break;
  }
  (void)settle_change();
  return DosError::write_fault;
}

DosError CurrentFile::stamp_primitive(FileStamp stamp) {
  Journal* j = journal_.journal();
  if (j == nullptr) return DosError::access_denied;
  const DosResult<FileStamp> now = dos_.get_stamp(handle_);
  const bool date = !now.ok() || now.value.date != stamp.date;
  const std::string label = date ? "edit Date to " + date_text(stamp) : "edit Time to " + time_text(stamp);
  switch (j->set_stamp(stamp, label)) {
    case ChangeOutcome::done: return DosError::none;
    case ChangeOutcome::declined: return DosError::declined;
    case ChangeOutcome::failed: break;
  }
  (void)settle_change();
  return DosError::write_fault;
}

bool CurrentFile::undo(std::string& message) {
  const bool changed = journal_.undo(message);
  if (changed) {
    file_changed();
    refresh_size();
  }
  return changed;
}

RepairReport CurrentFile::settle_change() {
  Journal* j = journal_.journal();
  if (j == nullptr) return {};
  const RepairReport report = j->settle();
  file_changed();
  refresh_size();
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
