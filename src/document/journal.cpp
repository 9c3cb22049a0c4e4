#include "document/journal.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>

#include "document/change_target.h"
#include "document/crash_safe_move.h"
#include "platform/state_files.h"

namespace bl {

namespace {

constexpr int64_t kFrameOverhead = 4096;  // begin and end frames and headers of a change
constexpr int64_t kMiB = int64_t{1} << 20;
constexpr const char* kMakingSuffix = ".making";

template <class T>
T payload_as(const Frame& f) {
  T value{};
  std::memcpy(&value, f.payload.data(), std::min(sizeof value, f.payload.size()));
  return value;
}

// Change numbers start from the clock, so a journal made afresh never reuses the number
// of a change that an old scratch slot may still name.
uint64_t first_change_number() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

std::string stamp_suffix() {
  return std::to_string(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

}  // namespace

int64_t undo_limit(const std::optional<std::string>& variable, int64_t free_bytes) {
  if (variable) {
    int64_t mib = 0;
    const char* end = variable->data() + variable->size();
    const auto [p, ec] = std::from_chars(variable->data(), end, mib);
    if (ec == std::errc() && p == end && mib >= 0 && mib < (int64_t{1} << 40)) return mib * kMiB;
  }
  const int64_t default_limit = int64_t{1} << 30;
  return free_bytes < 0 ? default_limit : std::min(default_limit, free_bytes / 10);
}

std::string journal_id(const FileIdentity& identity) {
  return std::to_string(identity.device) + "-" + std::to_string(identity.inode);
}

Journal::Journal(StateFiles& store, ChangeTarget& target, std::string id, std::string dos_path, JournalLimits limits)
    : store_(store),
      target_(target),
      id_(std::move(id)),
      dos_path_(std::move(dos_path)),
      limits_(limits),
      next_change_(first_change_number()) {
  // A move's epoch is a small part of the limit, so its slots never crowd out undo data.
  limits_.epoch_bytes = std::min(limits_.epoch_bytes, std::max<int64_t>(limits_.undo_limit / 8, 4096));
}

Journal::~Journal() = default;

std::string Journal::segment_name(uint64_t index) const {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%08llu", static_cast<unsigned long long>(index));
  return id_ + "." + digits + ".journal";
}

bool Journal::attach(RepairReport& report, bool repair_now) {
  report = {};
  if (!store_.ready()) return true;  // undo is unavailable; changes ask first
  lock_ = store_.lock(id_ + ".lock");
  if (!lock_) return false;
  available_ = true;
  for (const StateEntry& e : store_.list(id_ + "."))  // a segment whose making was cut short
    if (e.name.ends_with(kMakingSuffix)) (void)store_.remove(e.name);
  load(report, repair_now);
  return true;
}

int64_t Journal::folder_bytes() {
  int64_t total = 0;
  for (const StateEntry& e : store_.list("")) total += e.size;
  return total;
}

// Everything of this file's journal goes aside under a name no start applies.
void Journal::refuse_all(const std::string& prefix) {
  for (const StateEntry& e : store_.list(id_ + "."))
    if (e.name.ends_with(".journal") || e.name.ends_with(".move"))
      (void)store_.rename(e.name, prefix + "-" + stamp_suffix() + "-" + e.name);
  (void)store_.sync_folder();
  segments_.clear();
  stack_.clear();
  current_.reset();
  scratch_.reset();
  current_end_ = 0;
}

void Journal::load(RepairReport& report, bool repair_now) {
  std::vector<std::string> names;
  for (const StateEntry& e : store_.list(id_ + "."))
    if (e.name.ends_with(".journal")) names.push_back(e.name);

  std::map<uint64_t, Change> changes;
  std::optional<uint64_t> last_number;
  bool refused = false;
  int64_t last_end = 0;
  for (size_t i = 0; i < names.size() && !refused; ++i) {
    std::unique_ptr<StateFile> file = store_.open(names[i], false);
    if (!file) {
      refused = true;
      break;
    }
    SegmentScan scan = scan_segment(*file);
    const bool last = i + 1 == names.size();
    if (scan.end == ScanEnd::corrupt || scan.end == ScanEnd::other_version || (scan.end == ScanEnd::torn_tail && !last) ||
        scan.frames.empty() || scan.frames[0].header.type != static_cast<uint16_t>(FrameType::segment)) {
      refused = true;
      break;
    }
    for (const Frame& f : scan.frames) {
      const uint64_t n = f.header.change;
      switch (static_cast<FrameType>(f.header.type)) {
        case FrameType::segment:
          break;
        case FrameType::begin:
          changes[n] = Change{n, names[i], payload_as<ChangeRecord>(f), {}, {}, false};
          last_number = n;
          break;
        case FrameType::before:
          if (auto it = changes.find(n); it != changes.end()) it->second.befores.push_back({names[i], f});
          break;
        case FrameType::end:
          if (auto it = changes.find(n); it != changes.end()) {
            it->second.complete = true;
            it->second.after = payload_as<FileIdentity>(f);
            // An undo takes itself and the change it undid off the stack.
            if (it->second.record.kind == RecordKind::undo) {
              changes.erase(it->second.record.undoes);
              changes.erase(n);
            }
          }
          break;
        case FrameType::abandoned:
          changes.erase(n);
          break;
      }
    }
    if (last) {
      last_end = scan.valid_end;
      if (scan.end == ScanEnd::torn_tail && !file->truncate(scan.valid_end)) refused = true;
      current_ = std::move(file);
    }
  }
  if (refused) {
    report.what = RepairReport::What::refused;
    refuse_all("refused");
    return;
  }
  segments_ = names;
  current_end_ = last_end;
  if (!names.empty()) {
    next_segment_ = std::strtoull(names.back().c_str() + id_.size() + 1, nullptr, 10) + 1;
    next_change_ = last_number.value_or(0) + 1;
  }
  std::optional<Change> pending;
  for (auto& [n, c] : changes) {
    if (!c.complete) pending = c;
    else if (c.record.kind != RecordKind::undo && c.record.undoable) stack_.push_back(c);
  }
  // Only changes since the last one without undo data can be taken back.
  for (auto& [n, c] : changes)
    if (c.complete && !c.record.undoable)
      std::erase_if(stack_, [&](const Change& s) { return s.number <= n; });
  if (pending && repair_now) {
    repair(*pending, report);
  } else if (pending) {
    active_ = *pending;
    active_journalled_ = true;
  }
}

void Journal::repair(Change& pending, RepairReport& report) {
  report.label = pending.record.label_text();
  const std::optional<FileIdentity> now = target_.identity();
  const FileIdentity& before = pending.record.before;
  // The sizes the file can have while the change is under way.
  std::vector<int64_t> sizes = {before.size};
  switch (pending.record.kind) {
    case RecordKind::insert: sizes.push_back(before.size + pending.record.length); break;
    case RecordKind::remove: sizes.push_back(before.size - pending.record.length); break;
    case RecordKind::resize: sizes.push_back(pending.record.position); break;
    case RecordKind::undo:
      for (const Change& c : stack_)
        if (c.number == pending.record.undoes) sizes.push_back(c.record.before.size);
      break;
    default: break;
  }
  const bool same_file = now && now->device == before.device && now->inode == before.inode &&
                         std::find(sizes.begin(), sizes.end(), now->size) != sizes.end() &&
                         now->mtime_ns >= before.mtime_ns;
  if (!same_file) {
    report.what = RepairReport::What::kept_aside;
    refuse_all("kept");
    return;
  }
  bool ok = false;
  RepairReport::What what = RepairReport::What::restored_before;
  if (pending.record.kind == RecordKind::insert || pending.record.kind == RecordKind::remove) {
    // A move goes on to its end: taking it back would be a move of the same size.
    const MovePlan plan{pending.record.kind == RecordKind::insert, pending.record.position, pending.record.length,
                        before.size, pending.number};
    ok = run_move(target_, scratch(), pending.record.epoch_bytes, plan, true) && target_.commit();
    what = RepairReport::What::restored_after;
    if (ok) {
      active_ = pending;
      active_journalled_ = true;
      ok = finish(true);
    }
  } else if (pending.record.kind == RecordKind::undo) {
    const auto it = std::find_if(stack_.begin(), stack_.end(),
                                 [&](const Change& c) { return c.number == pending.record.undoes; });
    ok = it != stack_.end() && finish_undo(pending, *it);
    report.label = "Undo of " + report.label;
    what = RepairReport::What::restored_after;
  } else {
    ok = restore_before(pending) && append(FrameType::abandoned, pending.number, nullptr, 0, true);
  }
  report.what = ok ? what : RepairReport::What::failed;
  if (!ok) {
    active_ = pending;  // no further change until it is repaired
    active_journalled_ = true;
  }
}

// The change's before-images, newest first, so that overlapping ones leave the oldest bytes.
bool Journal::apply_befores(const Change& change) {
  std::vector<uint8_t> payload;
  for (auto ref = change.befores.rbegin(); ref != change.befores.rend(); ++ref) {
    std::unique_ptr<StateFile> seg = store_.open(ref->segment, false);
    if (!seg || !read_frame_payload(*seg, ref->frame, payload) || !apply_entries(payload, target_)) return false;
  }
  return true;
}

// Size, bytes and time as before the change (the file may be half changed). Idempotent.
bool Journal::restore_before(const Change& change) {
  const std::optional<FileIdentity> now = target_.identity();
  if (!now) return false;
  if (now->size != change.record.before.size && !target_.set_size(change.record.before.size)) return false;
  return apply_befores(change) && target_.commit() && target_.set_mtime(change.record.before.mtime_ns) &&
         target_.commit();
}

bool Journal::finish_undo(Change& undo, const Change& done) {
  const ChangeRecord& r = done.record;
  if (r.kind == RecordKind::insert || r.kind == RecordKind::remove) {
    const MovePlan plan{r.kind == RecordKind::remove, r.position, r.length, done.after.size, undo.number};
    if (!run_move(target_, scratch(), r.epoch_bytes, plan, true)) return false;
  }
  if (!restore_before(done)) return false;
  const std::optional<FileIdentity> after = target_.identity();
  if (!after || !append(FrameType::end, undo.number, &*after, sizeof *after, false)) return false;
  const uint64_t gone = done.number;
  std::erase_if(stack_, [&](const Change& c) { return c.number == gone; });
  return true;
}

StateFile* Journal::scratch() {
  if (!scratch_) {
    const std::string name = id_ + ".move";
    const bool existed = !store_.list(name).empty();
    scratch_ = store_.open(name, true);
    if (scratch_ && !existed && !store_.sync_folder()) scratch_.reset();
  }
  return scratch_.get();
}

bool Journal::open_segment_for_append(int64_t need) {
  if (current_ && current_end_ + need <= limits_.segment_bytes) return true;
  if (current_ && current_end_ <= 4096) return true;  // a fresh segment takes any change
  // Made under a name no start reads, and renamed once its head is on the disk: a segment
  // under its own name always has a whole head, so a damaged one is never a making cut short.
  const std::string name = segment_name(next_segment_), making = name + kMakingSuffix;
  std::unique_ptr<StateFile> file = store_.open(making, true);
  if (!file) return false;
  std::string head = id_;
  head.push_back('\0');
  head += dos_path_;
  const int64_t end = file->truncate(0) ? write_frame(*file, 0, FrameType::segment, 0, head.data(), head.size()) : -1;
  const bool made = end >= 0 && file->sync() && store_.rename(making, name);
  file = made ? store_.open(name, false) : nullptr;
  if (!file || !store_.sync_folder()) {
    file.reset();
    (void)store_.remove(made ? name : making);
    return false;
  }
  ++next_segment_;
  segments_.push_back(name);
  current_ = std::move(file);
  current_end_ = end;
  return true;
}

bool Journal::append(FrameType type, uint64_t change, const void* payload, size_t length, bool sync) {
  if (!current_) return false;
  Frame frame;
  frame.at = current_end_;
  const int64_t end = write_frame(*current_, current_end_, type, change, payload, length, &frame.header);
  if (end < 0) {
    (void)current_->truncate(current_end_);
    return false;
  }
  current_end_ = end;
  if (type == FrameType::before && active_) active_->befores.push_back({segments_.back(), frame});
  return !sync || current_->sync();
}

// Oldest segments go first; the one being appended to stays.
bool Journal::ensure_room(int64_t need) {
  int64_t total = folder_bytes();
  while (total + need > limits_.undo_limit && segments_.size() > 1) {
    const std::string oldest = segments_.front();
    for (const StateEntry& e : store_.list(oldest)) total -= e.size;
    (void)store_.remove(oldest);
    segments_.erase(segments_.begin());
    std::erase_if(stack_, [&](const Change& c) { return c.segment == oldest; });
  }
  return total + need <= limits_.undo_limit;
}

// No earlier change can be taken back any more: the whole journal goes.
void Journal::drop_history() {
  stack_.clear();
  current_.reset();
  current_end_ = 0;
  for (const std::string& name : segments_) (void)store_.remove(name);
  segments_.clear();
}

ChangeOutcome Journal::journal_unavailable() {
  return confirm_ && confirm_() ? ChangeOutcome::done : ChangeOutcome::declined;
}

// Room for need bytes of journal in a segment, dropping the oldest undo data.
bool Journal::make_room(int64_t need) {
  return need <= limits_.undo_limit && open_segment_for_append(need) && ensure_room(need);
}

RepairReport Journal::settle() {
  RepairReport report;
  if (!active_) return report;
  if (!active_journalled_) {
    // Nothing was recorded: the file is as the failed writes left it.
    report.label = active_->record.label_text();
    report.what = RepairReport::What::failed;
    active_.reset();
    return report;
  }
  Change pending = *active_;
  active_.reset();
  held_.clear();
  spans_.clear();
  entries_.clear();
  repair(pending, report);
  return report;
}

ChangeOutcome Journal::start(ChangeRecord record, int64_t undo_bytes, bool& journalled) {
  journalled = false;
  // A change cut short by a failed write is settled first.
  if (active_) (void)settle();
  if (active_) return ChangeOutcome::failed;
  const std::optional<FileIdentity> before = target_.identity();
  if (!before) return ChangeOutcome::failed;
  record.before = *before;
  record.epoch_bytes = limits_.epoch_bytes;
  const bool moves = record.kind == RecordKind::insert || record.kind == RecordKind::remove;
  const int64_t slots = moves ? 2 * (static_cast<int64_t>(sizeof(FrameHeader)) + 128 + limits_.epoch_bytes) : 0;
  bool fits = available_ && make_room(kFrameOverhead + undo_bytes + slots);
  if (!fits) {
    if (!confirm_ || !confirm_()) return ChangeOutcome::declined;
    // Without undo data; a move still keeps its slots when they fit.
    drop_history();
    record.undoable = 0;
    fits = available_ && moves && make_room(kFrameOverhead + slots);
  }
  Change change{next_change_, segments_.empty() ? std::string() : segments_.back(), record, {}, {}, false};
  active_ = change;
  active_journalled_ = false;
  if (!fits) return ChangeOutcome::done;
  if (!append(FrameType::begin, change.number, &change.record, sizeof change.record,
              record.kind != RecordKind::overwrite)) {
    // The journal cannot be written after all: the same question.
    active_.reset();
    if (!confirm_ || !confirm_()) return ChangeOutcome::declined;
    drop_history();
    active_ = change;
    active_->record.undoable = 0;
    return ChangeOutcome::done;
  }
  ++next_change_;
  journalled = true;
  active_journalled_ = true;
  return ChangeOutcome::done;
}

// The change is on the disk: its end frame follows (synced with the next change's begin).
bool Journal::finish(bool journalled) {
  const bool committed = target_.commit();
  const std::optional<FileIdentity> after = target_.identity();
  if (!committed || !after) return false;
  Change change = *active_;
  active_.reset();
  active_journalled_ = false;
  if (!journalled) {
    drop_history();
    return true;
  }
  change.after = *after;
  change.complete = true;
  if (!append(FrameType::end, change.number, &change.after, sizeof change.after, false)) return false;
  if (change.record.undoable) stack_.push_back(std::move(change));
  else stack_.clear();
  return true;
}

// Before-images of a range in raw entries, batch by batch.
bool Journal::save_range(int64_t at, int64_t n) {
  std::vector<uint8_t> payload;
  const auto batch = static_cast<int64_t>(std::min<int64_t>(limits_.batch_bytes, 1 << 30));
  for (int64_t done = 0; done < n;) {
    const int64_t len = std::min(batch, n - done);
    payload.assign(sizeof(BeforeEntryHead) + padded(static_cast<size_t>(len)), 0);
    const BeforeEntryHead h{at + done, static_cast<uint32_t>(len), static_cast<uint8_t>(BeforeForm::raw), {}};
    std::memcpy(payload.data(), &h, sizeof h);
    if (!target_.read_at(at + done, payload.data() + sizeof h, len)) return false;
    if (!append(FrameType::before, active_->number, payload.data(), payload.size(), false)) return false;
    done += len;
  }
  return current_->sync();
}

namespace {
ChangeRecord move_record(RecordKind kind, int64_t position, int64_t length, const std::string& label) {
  ChangeRecord r;
  r.kind = kind;
  r.position = position;
  r.length = length;
  r.set_label(label);
  return r;
}
}  // namespace

ChangeOutcome Journal::insert(int64_t position, int64_t length, const std::string& label) {
  const ChangeRecord r = move_record(RecordKind::insert, position, length, label);
  bool journalled = false;
  if (const ChangeOutcome o = start(r, 0, journalled); o != ChangeOutcome::done) return o;
  const MovePlan plan{true, position, length, active_->record.before.size, active_->number};
  StateFile* slots = journalled ? scratch() : nullptr;
  if (run_move(target_, slots, limits_.epoch_bytes, plan, true))
    return finish(journalled) ? ChangeOutcome::done : ChangeOutcome::failed;
  // A file that could not even grow has nothing moved: the change is given up whole.
  if (slots != nullptr && move_state(*slots, active_->number, limits_.epoch_bytes) == MoveState::not_started &&
      target_.set_size(active_->record.before.size) && target_.commit() &&
      append(FrameType::abandoned, active_->number, nullptr, 0, true)) {
    active_.reset();
    active_journalled_ = false;
  }
  return ChangeOutcome::failed;
}

ChangeOutcome Journal::remove(int64_t position, int64_t length, const std::string& label) {
  const ChangeRecord r = move_record(RecordKind::remove, position, length, label);
  bool journalled = false;
  if (const ChangeOutcome o = start(r, length, journalled); o != ChangeOutcome::done) return o;
  if (journalled && active_->record.undoable && !save_range(position, length)) return ChangeOutcome::failed;
  const MovePlan plan{false, position, length, active_->record.before.size, active_->number};
  const bool ok = run_move(target_, journalled ? scratch() : nullptr, limits_.epoch_bytes, plan, true);
  return ok && finish(journalled) ? ChangeOutcome::done : ChangeOutcome::failed;
}

ChangeOutcome Journal::resize(int64_t size, const std::string& label) {
  ChangeRecord r;
  r.kind = RecordKind::resize;
  r.position = size;
  r.set_label(label);
  const std::optional<FileIdentity> now = target_.identity();
  if (!now) return ChangeOutcome::failed;
  const int64_t cut = std::max<int64_t>(0, now->size - size);
  bool journalled = false;
  if (const ChangeOutcome o = start(r, cut, journalled); o != ChangeOutcome::done) return o;
  if (journalled && active_->record.undoable && cut > 0 && !save_range(size, cut)) return ChangeOutcome::failed;
  const bool ok = target_.set_size(size);
  if (!ok) {
    if (journalled) (void)roll_back();
    else active_.reset();
    return ChangeOutcome::failed;
  }
  return finish(journalled) ? ChangeOutcome::done : ChangeOutcome::failed;
}

ChangeOutcome Journal::set_stamp(FileStamp stamp, const std::string& label) {
  ChangeRecord r;
  r.kind = RecordKind::stamp;
  r.stamp = stamp;
  r.set_label(label);
  bool journalled = false;
  if (const ChangeOutcome o = start(r, 0, journalled); o != ChangeOutcome::done) return o;
  if (!target_.set_stamp(stamp)) {
    if (journalled) (void)roll_back();
    else active_.reset();
    return ChangeOutcome::failed;
  }
  return finish(journalled) ? ChangeOutcome::done : ChangeOutcome::failed;
}

ChangeOutcome Journal::begin_overwrite(const std::string& label) {
  ChangeRecord r;
  r.kind = RecordKind::overwrite;
  r.set_label(label);
  declined_ = false;
  held_.clear();
  spans_.clear();
  entries_.clear();
  bool journalled = false;
  return start(r, 0, journalled);
}

int32_t Journal::read(int64_t at, uint8_t* buffer, int32_t n) {
  const int64_t size = active_ ? active_->record.before.size : target_.identity().value_or(FileIdentity{}).size;
  const auto count = static_cast<int32_t>(std::clamp<int64_t>(size - at, 0, n));
  if (count > 0 && !target_.read_at(at, buffer, count)) return -1;
  overlay(at, buffer, count);
  return count;
}

// Spans are in writing order, so later ones win.
void Journal::overlay(int64_t at, uint8_t* buffer, int32_t n) const {
  for (const Span& s : spans_) {
    const int64_t from = std::max(at, s.at), to = std::min(at + n, s.at + s.n);
    if (from < to)
      std::memcpy(buffer + (from - at), held_.data() + s.data + (from - s.at), static_cast<size_t>(to - from));
  }
}

bool Journal::overwrite(int64_t at, const uint8_t* bytes, int32_t n, const uint8_t* old_bytes) {
  if (!active_ || n <= 0) return active_.has_value();
  if (!active_journalled_) return target_.write_at(at, bytes, n);
  if (old_bytes == nullptr) {
    old_.resize(static_cast<size_t>(n));
    if (read(at, old_.data(), n) != n) return false;
    old_bytes = old_.data();
  }
  encode_before(at, old_bytes, bytes, static_cast<uint32_t>(n), entries_);
  // Half a batch or more with nothing held back goes to the file from the caller's bytes
  // once its before-images are synced: the same order, without a copy.
  if (spans_.empty() && n >= limits_.batch_bytes / 2) return save_entries() && target_.write_at(at, bytes, n);
  if (!spans_.empty() && spans_.back().at + spans_.back().n == at &&
      spans_.back().n <= std::numeric_limits<int32_t>::max() - n) {
    spans_.back().n += n;
  } else {
    spans_.push_back({at, n, held_.size()});
  }
  held_.insert(held_.end(), bytes, bytes + n);
  return static_cast<int64_t>(held_.size()) < limits_.batch_bytes || flush_held();
}

// The before-images gathered so far are synced (or, at the user's word, the change goes
// on without undo); false when it was given up.
bool Journal::save_entries() {
  if (active_journalled_ && !entries_.empty()) {
    const int64_t need = static_cast<int64_t>(entries_.size()) + static_cast<int64_t>(sizeof(FrameHeader));
    if (!ensure_room(need) || !append(FrameType::before, active_->number, entries_.data(), entries_.size(), true)) {
      // The undo data no longer fits (or cannot be written): ask before going on without.
      if (!confirm_ || !confirm_()) {
        declined_ = true;
        (void)roll_back();
        return false;
      }
      // Its begin frame goes with the rest of the journal: no start takes it back.
      drop_history();
      active_->record.undoable = 0;
      active_journalled_ = false;
    }
  }
  entries_.clear();
  return true;
}

// The held bytes go to the file once their before-images are synced.
bool Journal::flush_held() {
  if (!save_entries()) return false;
  for (const Span& s : spans_)
    if (!target_.write_at(s.at, held_.data() + s.data, s.n)) return false;
  spans_.clear();
  held_.clear();
  return true;
}

ChangeOutcome Journal::end_overwrite() {
  if (!active_) return ChangeOutcome::failed;
  if (!flush_held()) return active_ ? ChangeOutcome::failed : ChangeOutcome::declined;
  return finish(active_journalled_) ? ChangeOutcome::done : ChangeOutcome::failed;
}

bool Journal::roll_back() {
  if (!active_) return true;
  held_.clear();
  spans_.clear();
  entries_.clear();
  if (!active_journalled_) {
    active_.reset();
    return true;
  }
  if (!restore_before(*active_) || !append(FrameType::abandoned, active_->number, nullptr, 0, true)) return false;
  active_.reset();
  active_journalled_ = false;
  return true;
}

UndoOutcome Journal::undo(std::string& label) {
  if (active_) (void)settle();
  if (active_) return UndoOutcome::failed;
  if (stack_.empty()) return UndoOutcome::nothing;
  const Change& done = stack_.back();
  label = done.record.label_text();
  const std::optional<FileIdentity> now = target_.identity();
  if (!now) return UndoOutcome::failed;
  if (!(*now == done.after)) return UndoOutcome::changed_by_other;
  ChangeRecord r;
  r.kind = RecordKind::undo;
  r.undoes = done.number;
  r.before = *now;
  r.epoch_bytes = done.record.epoch_bytes;
  r.set_label(label);
  if (!open_segment_for_append(kFrameOverhead)) return UndoOutcome::failed;
  Change undo{next_change_++, segments_.back(), r, {}, {}, false};
  active_ = undo;
  active_journalled_ = true;
  if (!append(FrameType::begin, undo.number, &undo.record, sizeof undo.record, true)) {
    active_.reset();
    return UndoOutcome::failed;
  }
  const Change copy = done;
  const bool ok = finish_undo(undo, copy);
  if (ok) {
    active_.reset();  // a failed one stays to be completed by settle or the next start
    active_journalled_ = false;
  }
  return ok ? UndoOutcome::done : UndoOutcome::failed;
}

}  // namespace bl
