#pragma once
#include <fcntl.h>

#include <cstdint>

namespace bl {

// Starts writing out the whole pages of a large write that a sync will soon wait for, so
// that the disk works while the next bytes are copied. A hint: the sync still decides. The
// pages at the ends stay, as the next write may change them again.
inline void start_writeout(int fd, int64_t at, int64_t n) {
  constexpr int64_t kPage = 4096, kWorth = 256 * 1024;
  const int64_t from = (at + kPage - 1) & ~(kPage - 1), to = (at + n) & ~(kPage - 1);
  if (to - from >= kWorth) (void)sync_file_range(fd, from, to - from, SYNC_FILE_RANGE_WRITE);
}

}  // namespace bl
