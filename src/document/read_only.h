#pragma once
#include <string_view>

#include "screen/messages.h"
#include "document/current_file.h"

namespace bl {

inline constexpr std::string_view kReadOnlyMessage = " File is read-only. ~";

// The one check of every operation that would change the current file: a file opened
// without write access is said to be read-only, and the caller changes nothing.
[[nodiscard]] inline bool refuse_read_only(Messages& messages, const CurrentFile& file) {
  if (!file.read_only()) return false;
  messages.show_message(kReadOnlyMessage);
  return true;
}

}  // namespace bl
