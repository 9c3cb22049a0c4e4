#pragma once
#include <cstdint>
#include <memory>

#include "platform/dos.h"

namespace bl {

// The bytes [offset, offset + n) of the regular file fd, mapped read-only (n within the
// file's size); null when it cannot be mapped. A page that faults while mapped (the file
// was cut short, or the disk failed) is replaced with zeros and the view is no longer
// intact; a fault outside every view goes to the handler that was there before.
std::unique_ptr<FileView> map_file_view(int fd, int64_t offset, int64_t n);

}  // namespace bl
