/*
 * Turns a DosError into text for a message: host errors take the C library's wording for their
 * errno, the listed DOS codes a fixed phrase, and the rest show their number.
 */
#include <cstring>
#include <string>

#include "platform/dos.h"

namespace bl {

std::string error_text(DosError error) {
  const auto code = static_cast<int16_t>(error);
  // Comes before the switch, whose default would show a host error as a bare DOS number;
  // kHostErrorBase + 5 gives strerror(5).
  if (code >= kHostErrorBase) return std::strerror(code - kHostErrorBase);
  switch (error) {
    case DosError::none: return "no error";
    case DosError::file_not_found: return "file not found";
    case DosError::path_not_found: return "path not found";
    case DosError::too_many_open_files: return "too many open files";
    case DosError::access_denied: return "access denied";
    case DosError::invalid_handle: return "invalid handle";
    case DosError::write_fault: return "write fault";
    case DosError::read_fault: return "read fault";
    case DosError::sharing_violation: return "in use by another program";
    case DosError::invalid_disk_change: return "replaced or deleted by another program";
    case DosError::disk_full: return "disk full";
    default: return "DOS error " + std::to_string(code);
  }
}

}  // namespace bl
