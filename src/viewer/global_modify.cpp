#include "viewer/global_modify.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/aligned_bytes.h"
#include "platform/letter_case.h"
#include "screen/ui.h"
#include "document/page_view.h"
#include "document/read_only.h"
#include "search/walk_progress.h"

namespace bl {

namespace {

constexpr uint8_t kCaseBit = 0x20;  // upper and lower case differ in this bit alone

// Sixteen bytes at a time: the compiler maps this onto the machine's vector registers.
using Bytes16 = uint8_t __attribute__((vector_size(16)));

// Lower or upper case: flips the case bit of every letter in [first, first + 26), which
// is upper_letter or lower_letter on sixteen bytes at once. Every letter of that range
// changes, so the count is the number of letters found. `from` and `to` are the same
// bytes or do not overlap.
int shift_letters(const uint8_t* from, uint8_t* to, int n, uint8_t first) {
  int i = 0;
  Bytes16 found{};
  for (; i + 16 <= n; i += 16) {
    Bytes16 v;
    std::memcpy(&v, from + i, sizeof v);
    const auto letter = reinterpret_cast<Bytes16>(static_cast<Bytes16>(v - first) < 26);  // FFh or 0
    v ^= letter & kCaseBit;
    std::memcpy(to + i, &v, sizeof v);
    found -= letter;  // +1 per letter; a block of 320 bytes adds at most 20 per lane
  }
  int changes = 0;
  for (int k = 0; k < 16; ++k) changes += found[k];
  for (; i < n; ++i) {
    const uint8_t c = first == 'a' ? upper_letter(from[i]) : lower_letter(from[i]);
    changes += c != from[i];
    to[i] = c;
  }
  return changes;
}

bool is_word_separator(uint8_t b) { return b == '\r' || b == ' ' || b == '*' || b == '-' || b == '/'; }

int proper_case(const uint8_t* from, uint8_t* to, int n, bool& word_start) {
  int changes = 0;
  for (int i = 0; i < n; ++i) {
    const uint8_t b = from[i];
    uint8_t c = b;
    if (word_start) {
      // A letter of either case starts the word; anything else waits for one.
      c = upper_letter(b);
      if (c >= 'A' && c <= 'Z') word_start = false;
    } else {
      c = lower_letter(b);
      if (c == b && is_word_separator(b)) word_start = true;
    }
    changes += c != b;
    to[i] = c;
  }
  return changes;
}

int convert(CaseChange mode, const uint8_t* from, uint8_t* to, int n, bool& word_start) {
  switch (mode) {
    case CaseChange::lower: return shift_letters(from, to, n, 'A');
    case CaseChange::upper: return shift_letters(from, to, n, 'a');
    case CaseChange::proper: return proper_case(from, to, n, word_start);
  }
  return 0;
}

// The n bytes of a piece as read (old) converted into buf, block by block; the changes of
// each block are noted.
void convert_blocks(CaseChange mode, const uint8_t* old, uint8_t* buf, int32_t n, std::vector<int>& block_changes,
                    bool& word_start) {
  for (int32_t b = 0; b * kPageBytes < n; ++b) {
    const int length = std::min<int32_t>(kPageBytes, n - b * kPageBytes);
    const int32_t at = b * kPageBytes;
    block_changes[static_cast<size_t>(b)] = convert(mode, old + at, buf + at, length, word_start);
  }
}

// Only changed blocks go back, each run of them in one write; `written` counts the
// changes of the runs written.
DosError write_changed_blocks(CurrentFile::Change& change, int64_t position, const uint8_t* buf, const uint8_t* old,
                              int32_t n, const std::vector<int>& block_changes, int64_t& written) {
  const auto changes = [&](int32_t b) { return block_changes[static_cast<size_t>(b)]; };
  for (int32_t b = 0; b * kPageBytes < n;) {
    if (changes(b) == 0) {
      ++b;
      continue;
    }
    const int32_t first = b;
    int64_t run_changes = 0;
    for (; b * kPageBytes < n && changes(b) != 0; ++b) run_changes += changes(b);
    const int32_t from = first * kPageBytes, to = std::min(b * kPageBytes, n);
    if (const auto w = change.overwrite(position + from, buf + from, to - from, old + from); !w.ok()) return w.error;
    written += run_changes;
  }
  return DosError::none;
}

const char* case_change_name(CaseChange mode) {
  switch (mode) {
    case CaseChange::lower: return "Lower case";
    case CaseChange::upper: return "Upper case";
    case CaseChange::proper: return "Proper case";
  }
  return "";
}

}  // namespace

int change_case(CaseChange mode, uint8_t* bytes, int n, bool& word_start) {
  return convert(mode, bytes, bytes, n, word_start);
}

GlobalModify::GlobalModify(Ui& ui, CurrentFile& file) : ui_(ui), file_(file) {}

CaseChangeResult GlobalModify::change_file(CaseChange mode) {
  WalkProgress progress(ui_, "Modify", file_.file_size(), nullptr);  // runs to its end
  CurrentFile::Change change(file_, ChangeKind::case_change, case_change_name(mode));
  if (change.refusal() != DosError::none) return {0, change.refusal()};
  const int32_t blocks_per_piece = std::max(piece_blocks, int32_t{1});
  const size_t piece_bytes = static_cast<size_t>(blocks_per_piece) * kPageBytes;  // a multiple of 64
  const AlignedBytes buffer = aligned_bytes(piece_bytes);
  if (!buffer) return {0, DosError::insufficient_memory};
  uint8_t* const buf = buffer.get();
  // The bytes as read, converted into buf: the journal keeps what each changed block held
  // without reading it again or copying it.
  const AlignedBytes old_buffer = aligned_bytes(piece_bytes);
  if (!old_buffer) return {0, DosError::insufficient_memory};
  uint8_t* const old = old_buffer.get();
  std::vector<int> block_changes(static_cast<size_t>(blocks_per_piece));

  CaseChangeResult result;
  bool word_start = true;
  for (int64_t position = 0; position <= file_.file_size();) {
    // Blocks start at every multiple of 320 up to file_size, an empty one at the end
    // included when the size is such a multiple.
    const int64_t blocks_left = (file_.file_size() - position) / kPageBytes + 1;
    const auto blocks = static_cast<int32_t>(std::min<int64_t>(blocks_per_piece, blocks_left));
    progress.at(position);
    const DosResult<int32_t> got = file_.read_at(position, old, blocks * kPageBytes);
    if (!got.ok()) return {result.changes, got.error};
    convert_blocks(mode, old, buf, got.value, block_changes, word_start);
    result.error = write_changed_blocks(change, position, buf, old, got.value, block_changes, result.changes);
    if (result.error != DosError::none) return result;
    // A file that ended early (shortened meanwhile) has nothing more to read.
    if (got.value < blocks * kPageBytes) break;
    position += int64_t{blocks} * kPageBytes;
  }
  // The last bytes reach the file here; a change that fails now is taken back whole.
  result.error = change.finish();
  result.taken_back = change.taken_back();
  if (result.taken_back) result.changes = 0;
  return result;
}

void GlobalModify::global_modify(CaseChange mode) {
  const CaseChangeResult r = change_file(mode);
  // What still waits in the cache goes out before the count is shown, so that a failing
  // write-out's prompt comes first and the count reports bytes that are on the disk.
  ui_.platform.dos.at_key_wait();
  const std::string count = std::to_string(r.changes);
  if (r.error == DosError::none)
    ui_.messages.show_message(" Global Modify Done - " + count + " changes ~");
  else if (r.changes == 0)  // refused, declined, or taken back whole: the reason
    report_change_failure(ui_.messages, r.error, "Global Modify stopped, nothing was changed", file_);
  else
    ui_.messages.show_message(" Global Modify stopped: the file could not be read or written.~ " + count +
                              " changes were made. ~");
}

}  // namespace bl
