#pragma once
#include <cstdint>

#include "search/block_walk.h"
#include "search/search_engine.h"
#include "options/settings.h"
#include "document/current_file.h"
#include "document/page_view.h"

namespace bl {

struct Ui;

// The two whole-file operations on the search settings: counting the occurrences
// and replacing every one of them by the replacement of the same length. Both walk the
// file from 0 in 320-byte blocks that overlap by the pattern's length less one, so an
// occurrence is counted in the block it starts in, overlapping ones included.
class CountReplace final : private BlockWalk::BlockHandler {
 public:
  CountReplace(Ui& ui, Settings& settings, CurrentFile& file, PageView& page,
               SearchEngine& engine, SearchSpecEditor& dialog);

  void count_occurrences();
  void replace_all();

  // The help leaf base given to the dialog when these operations open it themselves.
  int16_t dialog_leaf = help_leaf::kViewSearch;
  // Asked while a long count runs whether the user stops it; a replace always runs to
  // its end.
  EscapePoll* escape = nullptr;

 private:
  bool start_walk();  // the common start; false when there is no pattern
  // The count; stopped_at is where a count stopped by the user ended, -1 otherwise;
  // refused: why a replace could not begin (none when it did).
  int64_t walk_file(bool replacing, int64_t& stopped_at, DosError* refused = nullptr);
  int64_t replace_block(uint8_t* bytes, int n, bool& changed) override;
  bool write_back(int64_t position, const uint8_t* bytes, int32_t n) override;

  Ui& ui_;
  Settings& settings_;
  CurrentFile& file_;
  PageView& page_;
  SearchEngine& engine_;
  SearchSpecEditor& dialog_;
  CurrentFile::Change* change_ = nullptr;  // while replacing: the change every block goes into
  const PatternScanner* scan_ = nullptr;   // while replacing: the pattern
};

}  // namespace bl
