#include "search/count_replace.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "screen/ui.h"
#include "document/read_only.h"

namespace bl {

CountReplace::CountReplace(Ui& ui, Settings& settings, CurrentFile& file, PageView& page,
                           SearchEngine& engine, SearchSpecEditor& dialog)
    : ui_(ui), settings_(settings), file_(file), page_(page), engine_(engine), dialog_(dialog) {}

bool CountReplace::start_walk() {
  engine_.prepare_pattern();
  page_.draw_search_status();
  file_.set_page_offset(0);
  if (engine_.search_pattern.empty()) {
    dialog_.cursor_row = 10;
    dialog_.search_dialog(dialog_leaf);
    // Only a count or replace run from inside the dialog prepares the pattern again.
    if (engine_.search_pattern.empty()) return false;
  }
  return true;
}

// The occurrences of the raw bytes under the scanner are those of the prepared block:
// its stand-in for 00h occurs in no pattern, and 00h in none either. All are found before
// any is replaced, as matching goes on in the prepared copy, which the replacements do
// not touch: overlapping occurrences are all counted and replaced.
int64_t CountReplace::replace_block(uint8_t* bytes, int n, bool& changed) {
  const size_t m = scan_->size();
  const std::string& with = settings_.replace_string;
  const size_t copy = std::min(with.size(), m);
  std::array<int16_t, kPageBytes> at{};
  int found = 0;
  for (int64_t k = scan_->find(bytes, n, 0); k >= 0; k = scan_->find(bytes, n, k + 1))
    at[static_cast<size_t>(found++)] = static_cast<int16_t>(k);
  for (int i = 0; i < found; ++i) std::memcpy(bytes + at[static_cast<size_t>(i)], with.data(), copy);
  changed = found > 0;
  return found;
}

bool CountReplace::write_back(int64_t position, const uint8_t* bytes, const uint8_t* old_bytes, int32_t n) {
  const DosResult<int32_t> w = change_->overwrite(position, bytes, n, old_bytes);
  return w.ok() && w.value == n;
}

// Walks the whole file in overlapping blocks, counting (and when replacing, changing)
// every occurrence; returns the count.
int64_t CountReplace::walk_file(bool replacing, int64_t& stopped_at, DosError* refused) {
  const auto m = static_cast<int64_t>(engine_.search_pattern.size());
  const int64_t stride = kPageBytes - m + 1;
  const PatternScanner scan = engine_.scanner();
  WalkProgress progress(ui_, replacing ? "Replace" : "Count", file_.file_size(), replacing ? nullptr : escape);
  // A replacement writes back each window's changes before the next read, from the window
  // and the copy of it as read: all its windows are of one size.
  const int64_t first = replacing ? engine_.replace_window_bytes : engine_.walk_window_bytes;
  BlockWalk walk(file_, scan, first, replacing ? first : engine_.walk_window_largest);
  walk.progress = &progress;
  const int64_t blocks = std::max<int64_t>(file_.file_size(), 0) / stride;
  stopped_at = -1;
  if (!replacing) {
    const int64_t count = walk.count(stride, blocks);
    stopped_at = walk.stopped_at();
    return count;
  }
  CurrentFile::Change change(file_, ChangeKind::replace, "Search and Replace");
  if (refused != nullptr) *refused = change.refusal();
  if (change.refusal() != DosError::none) return 0;
  change_ = &change;
  scan_ = &scan;
  const int64_t count = walk.replace(stride, blocks, *this);
  change_ = nullptr;
  scan_ = nullptr;
  // The last blocks reach the file here; a replace that fails now is taken back whole.
  const DosError finished = change.finish();
  if (refused != nullptr) *refused = finished;
  return finished == DosError::none ? count : 0;
}

void CountReplace::count_occurrences() {
  if (!start_walk()) return;
  ui_.messages.show_keyhelp(kPleaseWait);
  int64_t stopped_at = -1;
  const int64_t count = walk_file(false, stopped_at);
  const std::string occurs =
      " String \"" + message_safe(settings_.search_string) + "\" occurs " + std::to_string(count) + " times";
  if (stopped_at >= 0)
    ui_.messages.show_message(" Count stopped at offset " + std::to_string(stopped_at) + ":~" + occurs +
                              " before it. ~");
  else
    ui_.messages.show_message(occurs + " ~");
  page_.invalidate();
}

void CountReplace::replace_all() {
  if (refuse_read_only(ui_.messages, file_)) return;
  if (!start_walk()) return;
  int64_t stopped_at = -1;
  DosError refused = DosError::none;
  const int64_t count = walk_file(true, stopped_at, &refused);
  if (!report_change_failure(ui_.messages, refused, "Search and Replace was not made", file_))
    ui_.messages.show_message(" Search and Replace Done - " + std::to_string(count) + " changes ~");
  page_.invalidate();
}

}  // namespace bl
