#pragma once
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace bl {

// Writes all n bytes to fd, again after a signal interrupted the call; false on an error
// or when nothing more can be written.
inline bool write_all(int fd, const char* s, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    s += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace bl
