#pragma once
#include <cstdint>
#include <string>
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

// The message for a change of the current file that was refused or failed with e:
// read-only, in use by another program, replaced or deleted by another program, no room
// on the disk for the `needed` bytes it would add, or `what` ("The page could not be
// written") and the error's own words.
std::string change_failure_text(DosError e, std::string_view what, CurrentFile& file, int64_t needed = 0);

// Shows that message when e is an error; true when it did.
inline bool report_change_failure(Messages& messages, DosError e, std::string_view what, CurrentFile& file,
                                  int64_t needed = 0) {
  if (e == DosError::none) return false;
  // The user chose not to make a change that could not be undone: nothing to say.
  if (e != DosError::declined) messages.show_message(change_failure_text(e, what, file, needed));
  return true;
}

}  // namespace bl
