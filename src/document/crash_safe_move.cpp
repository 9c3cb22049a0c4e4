#include "document/crash_safe_move.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "document/change_target.h"
#include "document/journal_format.h"
#include "platform/aligned_bytes.h"
#include "platform/state_files.h"

namespace bl {

namespace {

constexpr int64_t kPiece = 1 << 20;  // the moves' read and write size
constexpr char kSlotMagic[4] = {'B', 'L', 'M', 'V'};

enum class Step : uint16_t { move = 1, finish_off = 2, finished = 3 };

// A slot: what one epoch does, and the bytes it puts at risk behind it.
struct SlotHeader {
  char magic[4];
  uint16_t version;
  uint16_t step;
  uint64_t change;
  uint64_t epoch;  // counts up over the move; the slot is epoch % 2
  int64_t src0, src1, delta;  // the epoch moves [src0, src1) by delta
  int64_t risk0, risk1;       // of those, the bytes the epoch writes over
  uint64_t risk_sum;
  uint64_t header_sum;
};

uint64_t slot_sum(const SlotHeader& h) { return checksum(&h, offsetof(SlotHeader, header_sum), 0x4D4F5645); }

int64_t slot_offset(uint64_t epoch, int64_t epoch_bytes) {
  return static_cast<int64_t>(epoch % 2) * (static_cast<int64_t>(sizeof(SlotHeader)) + epoch_bytes);
}

using Buffer = AlignedBytes;
Buffer piece_buffer() { return aligned_bytes(kPiece); }

// A slot whose header and risk bytes are whole.
bool slot_whole(StateFile& scratch, const SlotHeader& h, int64_t epoch_bytes) {
  if (h.step != static_cast<uint16_t>(Step::move) || h.risk1 <= h.risk0) return true;
  Buffer buf = piece_buffer();
  if (!buf) return false;
  uint64_t sum = 0;
  const int64_t base = slot_offset(h.epoch, epoch_bytes) + static_cast<int64_t>(sizeof(SlotHeader));
  for (int64_t at = 0; at < h.risk1 - h.risk0; at += kPiece) {
    const auto n = static_cast<size_t>(std::min(kPiece, h.risk1 - h.risk0 - at));
    if (!scratch.read_at(base + at, buf.get(), n)) return false;
    sum = checksum(buf.get(), n, sum);
  }
  return sum == h.risk_sum;
}

// The newest whole slot of the change, if any. A slot half overwritten by the next epoch
// leaves the other one, which that epoch has not yet touched the file for.
std::optional<SlotHeader> last_slot(StateFile& scratch, uint64_t change, int64_t epoch_bytes) {
  std::optional<SlotHeader> best;
  for (uint64_t s = 0; s < 2; ++s) {
    SlotHeader h{};
    if (!scratch.read_at(slot_offset(s, epoch_bytes), &h, sizeof h)) continue;
    if (std::memcmp(h.magic, kSlotMagic, 4) != 0 || h.header_sum != slot_sum(h) || h.change != change) continue;
    if (h.epoch % 2 != s || (best && best->epoch > h.epoch) || !slot_whole(scratch, h, epoch_bytes)) continue;
    best = h;
  }
  return best;
}

class Mover {
 public:
  Mover(ChangeTarget& target, StateFile* scratch, int64_t epoch_bytes, const MovePlan& plan)
      : target_(target), scratch_(scratch), epoch_bytes_(epoch_bytes), plan_(plan), buf_(piece_buffer()) {}

  bool run(bool resume);

 private:
  int64_t delta() const { return plan_.insert ? plan_.length : -plan_.length; }
  // The next epoch's source after one that ended (insert) or began (delete) at `edge`.
  bool next_epoch(int64_t edge, int64_t& src0, int64_t& src1) const;
  bool write_slot(Step step, int64_t src0, int64_t src1);
  bool move_epoch(const SlotHeader& h, bool from_slot);
  bool read_source(const SlotHeader& h, bool from_slot, int64_t at, uint8_t* out, int64_t n);
  bool finish_off();
  bool do_epochs(int64_t edge);

  ChangeTarget& target_;
  StateFile* scratch_;
  int64_t epoch_bytes_;
  MovePlan plan_;
  Buffer buf_;
  uint64_t epoch_ = 0;
};

// Insert moves [position, size) up, from the top down; delete moves [position + length,
// size) down, from the bottom up. Epochs are given by their source.
bool Mover::next_epoch(int64_t edge, int64_t& src0, int64_t& src1) const {
  if (plan_.insert) {
    if (edge <= plan_.position) return false;
    src1 = edge;
    src0 = std::max(plan_.position, edge - epoch_bytes_);
  } else {
    if (edge >= plan_.size) return false;
    src0 = edge;
    src1 = std::min(plan_.size, edge + epoch_bytes_);
  }
  return true;
}

bool Mover::write_slot(Step step, int64_t src0, int64_t src1) {
  if (scratch_ == nullptr) return true;
  SlotHeader h{};
  std::memcpy(h.magic, kSlotMagic, 4);
  h.version = kJournalVersion;
  h.step = static_cast<uint16_t>(step);
  h.change = plan_.change;
  h.epoch = epoch_;
  h.src0 = src0;
  h.src1 = src1;
  h.delta = delta();
  h.risk0 = std::max(src0, src0 + h.delta);
  h.risk1 = std::max(h.risk0, std::min(src1, src1 + h.delta));
  if (step != Step::move) h.risk0 = h.risk1 = 0;
  const int64_t base = slot_offset(epoch_, epoch_bytes_);
  uint64_t sum = 0;
  for (int64_t at = h.risk0; at < h.risk1; at += kPiece) {
    const int64_t n = std::min(kPiece, h.risk1 - at);
    if (!target_.read_at(at, buf_.get(), n)) return false;
    sum = checksum(buf_.get(), static_cast<size_t>(n), sum);
    if (!scratch_->write_at(base + static_cast<int64_t>(sizeof h) + (at - h.risk0), buf_.get(), static_cast<size_t>(n)))
      return false;
  }
  h.risk_sum = sum;
  h.header_sum = slot_sum(h);
  return scratch_->write_at(base, &h, sizeof h) && scratch_->sync();
}

bool Mover::read_source(const SlotHeader& h, bool from_slot, int64_t at, uint8_t* out, int64_t n) {
  // Bytes below and above the risk range come from the file, those inside from the slot.
  while (n > 0) {
    int64_t take = n;
    const bool in_risk = from_slot && at >= h.risk0 && at < h.risk1;
    if (in_risk) take = std::min(n, h.risk1 - at);
    else if (from_slot && at < h.risk0) take = std::min(n, h.risk0 - at);
    const bool ok = in_risk ? scratch_->read_at(slot_offset(h.epoch, epoch_bytes_) + static_cast<int64_t>(sizeof h) +
                                                    (at - h.risk0),
                                                out, static_cast<size_t>(take))
                            : target_.read_at(at, out, take);
    if (!ok) return false;
    at += take;
    out += take;
    n -= take;
  }
  return true;
}

// Pieces in the order in which every source byte is read before a write lands on it.
bool Mover::move_epoch(const SlotHeader& h, bool from_slot) {
  const int64_t span = h.src1 - h.src0;
  for (int64_t done = 0; done < span;) {
    const int64_t n = std::min(kPiece, span - done);
    const int64_t at = h.delta > 0 ? h.src1 - done - n : h.src0 + done;
    if (!read_source(h, from_slot, at, buf_.get(), n) || !target_.write_at(at + h.delta, buf_.get(), n)) return false;
    done += n;
  }
  return target_.commit();
}

// Insert: the gap becomes zeros (its part behind the old end already is). Delete: the
// file is cut.
bool Mover::finish_off() {
  if (!plan_.insert) return target_.set_size(plan_.size - plan_.length) && target_.commit();
  std::memset(buf_.get(), 0, kPiece);
  const int64_t stop = std::min(plan_.position + plan_.length, plan_.size);
  for (int64_t z = plan_.position; z < stop; z += kPiece)
    if (!target_.write_at(z, buf_.get(), std::min(kPiece, stop - z))) return false;
  return target_.commit();
}

bool Mover::do_epochs(int64_t edge) {
  int64_t src0 = 0, src1 = 0;
  while (next_epoch(edge, src0, src1)) {
    ++epoch_;
    if (!write_slot(Step::move, src0, src1)) return false;
    SlotHeader h{};
    h.src0 = src0;
    h.src1 = src1;
    h.delta = delta();
    if (!move_epoch(h, false)) return false;
    edge = plan_.insert ? src0 : src1;
  }
  ++epoch_;
  if (!write_slot(Step::finish_off, 0, 0) || !finish_off()) return false;
  ++epoch_;
  return write_slot(Step::finished, 0, 0);
}

bool Mover::run(bool resume) {
  if (!buf_) return false;
  std::optional<SlotHeader> last;
  if (resume && scratch_ != nullptr) last = last_slot(*scratch_, plan_.change, epoch_bytes_);
  if (!last) {
    // Nothing was moved yet (the first slot comes before the first write); the growth of
    // an insert may have happened, and doing it again changes nothing.
    const int64_t source_start = plan_.insert ? plan_.size : plan_.position + plan_.length;
    if (plan_.insert && !target_.set_size(plan_.size + plan_.length)) return false;
    return do_epochs(source_start);
  }
  epoch_ = last->epoch;
  switch (static_cast<Step>(last->step)) {
    case Step::finished:
      return true;
    case Step::finish_off:
      if (!finish_off()) return false;
      ++epoch_;
      return write_slot(Step::finished, 0, 0);
    case Step::move:
      if (!move_epoch(*last, true)) return false;
      return do_epochs(plan_.insert ? last->src0 : last->src1);
  }
  return false;
}

}  // namespace

MoveState move_state(StateFile& scratch, uint64_t change, int64_t epoch_bytes) {
  const std::optional<SlotHeader> last = last_slot(scratch, change, epoch_bytes);
  if (!last) return MoveState::not_started;
  return last->step == static_cast<uint16_t>(Step::finished) ? MoveState::finished : MoveState::in_progress;
}

bool run_move(ChangeTarget& target, StateFile* scratch, int64_t epoch_bytes, const MovePlan& plan, bool resume) {
  if (plan.length <= 0) return true;
  Mover mover(target, scratch, epoch_bytes, plan);
  return mover.run(resume);
}

}  // namespace bl
