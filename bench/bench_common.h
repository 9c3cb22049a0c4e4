#pragma once
// What several benchmarks share: the clock, the peak RSS report, the text files of
// random words they run on and the reference move of a file's tail.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench_platform.h"
#include "platform/aligned_bytes.h"

namespace bl::bench {

using Clock = std::chrono::steady_clock;
inline constexpr int64_t kGiB = int64_t{1} << 30;

inline double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

inline long peak_rss_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Opens C:\name in dir, lets drive(program) work on it, then prints the file's size and
// the peak RSS of the process. 1 when the file cannot be opened.
template <class Drive>
int report_peak_rss(const std::string& dir, const std::string& name, Drive drive) {
  BenchProgram p(dir);
  if (!p.open(name)) return 1;
  drive(p);
  std::printf("%s: %lld bytes, peak RSS %ld KiB\n", name.c_str(), static_cast<long long>(p.file.file_size()),
              peak_rss_kib());
  return 0;
}

// A file of kGiB bytes: lines of twelve words each, taken from 512 words of 2 to 9
// letters, letter(rng) making each letter.
template <class Letter>
void make_word_lines(const std::filesystem::path& p, const std::string& line_end, Letter letter) {
  std::mt19937 rng(1);
  std::string words[512];
  for (auto& w : words)
    for (int i = 0, n = 2 + static_cast<int>(rng() % 8); i < n; ++i) w += letter(rng);
  std::ofstream out(p, std::ios::binary);
  std::string chunk;
  for (int64_t written = 0; written < kGiB;) {
    chunk.clear();
    while (chunk.size() < (1 << 20)) {
      for (int i = 0; i < 12; ++i) {
        chunk += words[rng() % 512];
        chunk += i == 11 ? line_end : " ";
      }
    }
    chunk.resize(static_cast<size_t>(std::min<int64_t>(chunk.size(), kGiB - written)));
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    written += static_cast<int64_t>(chunk.size());
  }
}

// The reference move: the shift of a file's tail by `by` bytes (an insertion of zeros at
// 0 when positive, a deletion at 0 when negative) done directly on the descriptor, 1 MiB
// at a time, from the end backwards for an insertion and from the front for a deletion;
// with `sync`, an fsync at the end.
inline bool shift_in_place(const std::string& path, int64_t by, bool sync = false) {
  constexpr int64_t kBlock = 1 << 20;
  const bl::AlignedBytes bytes = bl::aligned_bytes(kBlock);
  if (!bytes) return false;
  const int fd = ::open(path.c_str(), O_RDWR);
  if (fd < 0) return false;
  uint8_t* const buf = bytes.get();
  const int64_t size = lseek(fd, 0, SEEK_END);
  bool ok = true;
  if (by > 0) {
    ok = ftruncate(fd, size + by) == 0;
    for (int64_t end = size; ok && end > 0;) {
      const int64_t n = std::min(kBlock, end), src = end - n;
      ok = pread(fd, buf, n, src) == n && pwrite(fd, buf, n, src + by) == n;
      end = src;
    }
    std::memset(buf, 0, static_cast<size_t>(by));
    ok = ok && pwrite(fd, buf, by, 0) == by;
  } else {
    const int64_t l = -by;
    for (int64_t s = 0; ok && s + l < size;) {
      const int64_t n = std::min(kBlock, size - l - s);
      ok = pread(fd, buf, n, s + l) == n && pwrite(fd, buf, n, s) == n;
      s += n;
    }
    ok = ok && ftruncate(fd, size - l) == 0;
  }
  ok = ok && (!sync || fsync(fd) == 0);
  return ::close(fd) == 0 && ok;
}

}  // namespace bl::bench
