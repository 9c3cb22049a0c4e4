#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bl {

// The byte values that may not stand for 00h in a prepared block: those of the pattern
// (and of the replacement while the replace form is open). 00h, 254 and 255 never serve.
struct NullExclusions {
  std::array<bool, 256> taken{};
  int free_values = 253;  // values 1..253 not taken
  int free_low = 127;     // of those, 01h..7Fh
  int free_high = 126;    // and 80h..FDh
  std::array<uint8_t, 8> probes{1, 2, 3, 4, 5, 6, 7, 8};  // the first free values
  void add(std::string_view bytes);
};

// The first value 1, 2, ... 253 that occurs neither among the n bytes nor in the
// exclusions; 0 when there is none.
uint8_t choose_null_substitute(const uint8_t* block, int n, const NullExclusions& ex);
// The same question, asked fast: true when no value can stand for 00h in the block.
bool lacks_null_substitute(const uint8_t* block, int n, const NullExclusions& ex);

inline uint8_t fold_upper(uint8_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// A pattern prepared for scanning raw file bytes: with fold, the letters a-z of the data
// count as A-Z (the pattern itself is already folded).
class PatternScanner {
 public:
  PatternScanner(std::string_view pattern, bool fold);
  // The first position i in [from, n - m] where the pattern occurs in hay; -1 when none.
  int64_t find(const uint8_t* hay, int64_t n, int64_t from) const;
  // Every occurrence starting in [from, start_end) that lies within hay[0, n), overlaps
  // included.
  int64_t count(const uint8_t* hay, int64_t n, int64_t from, int64_t start_end) const;
  size_t size() const { return m_; }

 private:
  bool matches_at(const uint8_t* p) const;
  int64_t find_scalar(const uint8_t* hay, int64_t n, int64_t from) const;

  std::array<uint8_t, 32> pat_{};
  size_t m_ = 0;
  bool fold_ = false;
  uint8_t first_ = 0, last_ = 0;          // pattern bytes compared by the vector filter
  uint8_t first_or_ = 0, last_or_ = 0;    // 20h for a letter when folding: both cases pass
};

}  // namespace bl
