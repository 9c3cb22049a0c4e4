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

  // A pattern byte the filter compares before a candidate is verified: at offset `at`
  // of the candidate, (data | or_bits) == byte; or_bits is 20h for a letter when
  // folding, so that both cases pass.
  struct Probe {
    uint8_t at = 0, byte = 0, or_bits = 0;
  };
  static constexpr int kProbes = 3;

  std::array<uint8_t, 32> pat_{};
  size_t m_ = 0;
  bool fold_ = false;
  ScanPath path_;
  // The pattern's rarest bytes as files go (the same offset again for a shorter pattern).
  std::array<Probe, kProbes> probes_{};
  bool probes_fold_ = false;  // some probe has case bits to force
};

}  // namespace bl
