#include "search/count_replace.h"

#include <algorithm>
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

int64_t CountReplace::handle_block(int64_t position, uint8_t* bytes, int n) {
  std::memcpy(block_.data(), bytes, static_cast<size_t>(n));
  engine_.prepare_block(block_.data(), static_cast<int16_t>(n));
  const size_t m = engine_.search_pattern.size();
  const std::string& with = settings_.replace_string;
  const size_t copy = std::min(with.size(), m);
  int64_t found = 0;
  bool changed = false;
  // Matching goes on behind the start of each occurrence in the prepared copy, which the
  // replacements do not touch: overlapping occurrences are all counted and replaced.
  for (int k = engine_.find_in_work_block(0); k >= 0; k = engine_.find_in_work_block(k + 1)) {
    ++found;
    if (change_ == nullptr) continue;
    std::memcpy(block_.data() + k, with.data(), copy);
    changed = true;
  }
  if (changed) {
    // A block that could not be written holds no changes: they are not counted as made.
    if (!change_->overwrite(position, block_.data(), n, bytes).ok()) return 0;
    std::memcpy(bytes, block_.data(), static_cast<size_t>(n));
  }
  return found;
}

// Walks the whole file in overlapping blocks, counting (and when replacing, changing)
// every occurrence; returns the count.
int64_t CountReplace::walk_file(bool replacing, DosError* refused) {
  const auto m = static_cast<int64_t>(engine_.search_pattern.size());
  const int64_t stride = kPageBytes - m + 1;
  const PatternScanner scan = engine_.scanner();
  BlockWalk walk(file_, scan);
  // A count may stop where a signal asks the program to end; a replace runs to its end.
  walk.on_window = replacing ? SearchEngine::present_while_working : SearchEngine::present_or_stop;
  walk.on_window_arg = &ui_;
  const int64_t blocks = std::max<int64_t>(file_.file_size(), 0) / stride;
  if (!replacing) return walk.count(stride, blocks);
  CurrentFile::Change change(file_, ChangeKind::replace, "Search and Replace");
  if (refused != nullptr) *refused = change.refusal();
  if (change.refusal() != DosError::none) return 0;
  change_ = &change;
  const int64_t count = walk.replace(stride, blocks, *this);
  change_ = nullptr;
  // The last blocks reach the file here; a replace that fails now is taken back whole.
  const DosError finished = change.finish();
  if (refused != nullptr) *refused = finished;
  return finished == DosError::none ? count : 0;
}

void CountReplace::count_occurrences() {
  if (!start_walk()) return;
  ui_.messages.show_keyhelp(kPleaseWait);
  const int64_t count = walk_file(false);
  ui_.messages.show_message(" String \"" + message_safe(settings_.search_string) + "\" occurs " +
                            std::to_string(count) + " times ~");
  page_.invalidate();
}

void CountReplace::replace_all() {
  if (refuse_read_only(ui_.messages, file_)) return;
  if (!start_walk()) return;
  DosError refused = DosError::none;
  const int64_t count = walk_file(true, &refused);
  if (!report_change_failure(ui_.messages, refused, "Search and Replace was not made", file_))
    ui_.messages.show_message(" Search and Replace Done - " + std::to_string(count) + " changes ~");
  page_.invalidate();
}

}  // namespace bl
