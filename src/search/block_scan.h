#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/letter_case.h"

namespace bl {

// The byte values that may not stand for 00h in a prepared block: those of the pattern
// (and of the replacement while the replace form is open). 00h, 254 and 255 never serve.
struct NullExclusions {
  std::array<bool, 256> taken{};
  void add(std::string_view bytes);
};

// The first value 1, 2, ... 253 that occurs neither among the n bytes nor in the
// exclusions; 0 when there is none.
uint8_t choose_null_substitute(const uint8_t* block, int n, const NullExclusions& ex);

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
