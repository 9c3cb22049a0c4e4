#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/letter_case.h"

namespace bl {

// How the scanner filters candidates: 32 or 16 bytes at a time, or one by one. Each gives
// the same results; tests run every path this machine has.
enum class ScanPath { avx2, sse2, scalar };
ScanPath widest_scan_path();
bool scan_path_available(ScanPath path);

// A pattern prepared for scanning raw file bytes: with fold, the letters a-z of the data
// count as A-Z (the pattern itself is already folded).
class PatternScanner {
 public:
  PatternScanner(std::string_view pattern, bool fold, ScanPath path = widest_scan_path());
  // The first position i in [from, n - m] where the pattern occurs in hay; -1 when none.
  int64_t find(const uint8_t* hay, int64_t n, int64_t from) const;
  // Every occurrence starting in [from, start_end) that lies within hay[0, n), overlaps
  // included.
  int64_t count(const uint8_t* hay, int64_t n, int64_t from, int64_t start_end) const;
  size_t size() const { return m_; }
  // Whether the pattern stands at p (m bytes readable there).
  bool matches_at(const uint8_t* p) const;

 private:
  int64_t find_scalar(const uint8_t* hay, int64_t n, int64_t from) const;

  std::array<uint8_t, 32> pat_{};
  size_t m_ = 0;
  bool fold_ = false;
  ScanPath path_;
  uint8_t first_ = 0, last_ = 0;          // pattern bytes compared by the vector filter
  uint8_t first_or_ = 0, last_or_ = 0;    // 20h for a letter when folding: both cases pass
};

}  // namespace bl
