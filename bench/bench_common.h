#pragma once
// What several benchmarks share: the clock, the peak RSS report and the text files of
// random words they run on.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench_platform.h"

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

}  // namespace bl::bench
