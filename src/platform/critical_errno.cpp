/*
 * Sorts errno values by a fixed list; a value not listed, 0 included, gives false.
 */
#include "platform/critical_errno.h"

#include <errno.h>

namespace bl {

bool is_critical_errno(int e) {
  switch (e) {
    case EIO:
    case ENOSPC:
    case EDQUOT:
    case EROFS:
    case ENXIO:
    case ENODEV:
    case EAGAIN:
    case EBUSY:
      return true;
    default:
      return false;
  }
}

}  // namespace bl
