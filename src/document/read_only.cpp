/*
 * Words the message for a failed change of the current file, with "~" ending each line. Errors
 * without a text of their own combine the caller's description with the system's error text.
 */
#include "document/read_only.h"

namespace bl {

std::string change_failure_text(DosError e, std::string_view what, CurrentFile& file, int64_t needed) {
  switch (e) {
    case DosError::access_denied:
      return std::string(kReadOnlyMessage);
    case DosError::sharing_violation:
      return " File is in use by another program - nothing was changed. ~";
    case DosError::invalid_disk_change:
      return " The file was replaced or deleted by another program -~ nothing was written to it. ~";
    case DosError::disk_full: {
      // Only this case uses needed and asks the file for its free space.
      const DosResult<int64_t> room = file.free_space();
      return " Not enough room on the disk: this needs " + std::to_string(needed) + " more bytes, " +
             std::to_string(room.ok() ? room.value : 0) + " are free. ~";
    }
    default:
      return " " + std::string(what) + ": " + error_text(e) + ". ~";
  }
}

}  // namespace bl
