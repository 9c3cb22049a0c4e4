#include "document/current_file.h"

#include <algorithm>
#include <exception>
#include <utility>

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
  if (handle_ > 0) (void)dos_.close(handle_);
  handle_ = 0;
}

DosResult<int32_t> CurrentFile::read_at(int64_t offset, void* buffer, int32_t n) {
  if (const DosResult<int64_t> s = dos_.seek(handle_, offset, SeekFrom::start); !s.ok()) return s.error;
  return dos_.read(handle_, buffer, n);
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
  bool written = n == 0;
  if (n > 0) {
    const DosResult<int32_t> w = write_primitive(at, page_.data(), n);
    written = w.ok() && w.value == n;
  }
  file_changed();
  if (!written) return PageWrite::failed;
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
  // Where the journal opens a change record (its kind and description).
  file_.in_change_ = true;
  file_.change_in_progress_.emplace(file_, std::move(description));
}

CurrentFile::Change::~Change() {
  // Where the journal closes the change record.
  file_.change_in_progress_.reset();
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
  if (std::uncaught_exceptions() > unwinding_) file_.cut_short_ = CutShort{description_, LeftAs::part_way};
}

DosResult<int32_t> CurrentFile::Change::overwrite(int64_t offset, const uint8_t* bytes, int32_t n) {
  return file_.write_primitive(offset, bytes, n);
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

DosResult<int32_t> CurrentFile::write_primitive(int64_t offset, const uint8_t* bytes, int32_t n) {
  // Journal first: offset, n, bytes.
  file_changed();
  const InProgress change(*this, "A write of " + std::to_string(n) + " bytes at " + std::to_string(offset));
  if (const DosResult<int64_t> s = dos_.seek(handle_, offset, SeekFrom::start); !s.ok()) return s.error;
  return dos_.write(handle_, bytes, n);
}

MoveResult CurrentFile::move_primitive(bool insert, int64_t position, int64_t length) {
  // Journal first: insert, position, length, file_size_.
  file_changed();
  const InProgress change(*this, std::string(insert ? "Insert Block of " : "Delete Block of ") +
                                     std::to_string(length) + " bytes at " + std::to_string(position));
  const int64_t size = file_size_;
  const MoveResult result = insert ? insert_bytes(dos_, handle_, position, length, size)
                                   : bl::delete_bytes(dos_, handle_, position, length, size);
  if (result == MoveResult::done)
    file_size_ = insert ? size + length : size - length;
  else  // part of the move may be done: the size is what the file now says it is
    refresh_size();
  return result;
}

DosError CurrentFile::resize_primitive(int64_t size) {
  // Journal first: file_size_, size.
  file_changed();
  const InProgress change(*this, "The size change to " + std::to_string(size) + " bytes");
  return dos_.set_size(handle_, size);
}

DosError CurrentFile::stamp_primitive(FileStamp stamp) {
  // Journal first: the present stamp, stamp.
  return dos_.set_stamp(handle_, stamp);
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
