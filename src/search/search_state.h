#pragma once
#include <array>
#include <cstdint>

#include "document/current_file.h"

namespace bl {

// Where the searches stand in the current file: the last match, the matches found (for
// the backward search) and whether the next forward search may match at its start. A new
// file starts with a fresh one.
struct SearchState {
  int64_t last_found = kNoPage;  // negative: no match
  std::array<int64_t, 200> found_history{};
  int16_t found_count = 0;
  bool search_restart = true;
};

}  // namespace bl
