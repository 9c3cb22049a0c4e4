#include "search/block_scan.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BL_X86 1
#endif

namespace bl {

bool scan_path_available(ScanPath path) {
#ifdef BL_X86
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return path != ScanPath::avx2 || avx2;
#else
  return path == ScanPath::scalar;
#endif
}

ScanPath widest_scan_path() {
  for (const ScanPath p : {ScanPath::avx2, ScanPath::sse2})
    if (scan_path_available(p)) return p;
  return ScanPath::scalar;
}

PatternScanner::PatternScanner(std::string_view pattern, bool fold, ScanPath path)
    : m_(std::min(pattern.size(), pat_.size())), fold_(fold), path_(scan_path_available(path) ? path : ScanPath::scalar) {
  std::memcpy(pat_.data(), pattern.data(), m_);
  if (m_ == 0) return;
  first_ = pat_[0];
  last_ = pat_[m_ - 1];
  auto letter = [](uint8_t c) { return c >= 'A' && c <= 'Z'; };
  if (fold_ && letter(first_)) {
    first_or_ = 0x20;
    first_ |= 0x20;
  }
  if (fold_ && letter(last_)) {
    last_or_ = 0x20;
    last_ |= 0x20;
  }
}

bool PatternScanner::matches_at(const uint8_t* p) const {
  if (!fold_) return std::memcmp(p, pat_.data(), m_) == 0;
  for (size_t j = 0; j < m_; ++j)
    if (upper_letter(p[j]) != pat_[j]) return false;
  return true;
}

int64_t PatternScanner::find_scalar(const uint8_t* hay, int64_t n, int64_t from) const {
  const auto m = static_cast<int64_t>(m_);
  for (int64_t i = from; i + m <= n; ++i)
    if ((hay[i] | first_or_) == first_ && (hay[i + m - 1] | last_or_) == last_ && matches_at(hay + i))
      return i;
  return -1;
}

#ifdef BL_X86
namespace {

// The first- and last-byte filter, written once for both vector widths: a mask of the
// positions i, i + 1, ... where the pattern's first byte stands at i and its last at
// i + m - 1 (the 20h bit forced for letters when folding). Candidates are verified. Each
// width's lanes are compiled for its target; the loop is inlined into each target's
// function, so no vector crosses a call.
struct FilterBytes {
  uint8_t first, first_or, last, last_or;
};

template <class Lanes, bool kFold>
__attribute__((always_inline)) inline int64_t find_filtered(const uint8_t* hay, int64_t n, int64_t from,
                                                            int64_t m, FilterBytes f,
                                                            const PatternScanner& self, int64_t& tail) {
  const Lanes lanes(f);
  constexpr int64_t w = Lanes::kWidth;
  auto verified = [&](uint32_t mask, int64_t at) -> int64_t {
    for (; mask != 0; mask &= mask - 1) {
      const int bit = __builtin_ctz(mask);
      if (self.matches_at(hay + at + bit)) return at + bit;
    }
    return -1;
  };
  int64_t i = from;
  // Two vectors a turn: candidates are rare, so most turns end at one test.
  for (; i + m - 1 + 2 * w <= n; i += 2 * w) {
    const uint32_t a = lanes.template candidates<kFold>(hay + i, m), b = lanes.template candidates<kFold>(hay + i + w, m);
    if ((a | b) == 0) continue;
    if (const int64_t r = verified(a, i); r >= 0) return r;
    if (const int64_t r = verified(b, i + w); r >= 0) return r;
  }
  for (; i + m - 1 + w <= n; i += w)
    if (const int64_t r = verified(lanes.template candidates<kFold>(hay + i, m), i); r >= 0) return r;
  tail = i;  // no match before i: the caller finishes the tail
  return -1;
}

#pragma GCC push_options
#pragma GCC target("avx2")
struct Avx2Lanes {
  static constexpr int kWidth = 32;
  __m256i first, first_or, last, last_or;
  explicit Avx2Lanes(FilterBytes f)
      : first(_mm256_set1_epi8(static_cast<char>(f.first))),
        first_or(_mm256_set1_epi8(static_cast<char>(f.first_or))),
        last(_mm256_set1_epi8(static_cast<char>(f.last))),
        last_or(_mm256_set1_epi8(static_cast<char>(f.last_or))) {}
  template <bool kFold>
  uint32_t candidates(const uint8_t* p, int64_t m) const {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + m - 1));
    if constexpr (kFold) {
      a = _mm256_or_si256(a, first_or);
      b = _mm256_or_si256(b, last_or);
    }
    return static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
  }
};

int64_t find_avx2(const uint8_t* hay, int64_t n, int64_t from, int64_t m, FilterBytes f,
                  const PatternScanner& self, int64_t& tail) {
  // Exact searches skip the case bits.
  return f.first_or | f.last_or ? find_filtered<Avx2Lanes, true>(hay, n, from, m, f, self, tail)
                                : find_filtered<Avx2Lanes, false>(hay, n, from, m, f, self, tail);
}
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("sse2")
struct Sse2Lanes {
  static constexpr int kWidth = 16;
  __m128i first, first_or, last, last_or;
  explicit Sse2Lanes(FilterBytes f)
      : first(_mm_set1_epi8(static_cast<char>(f.first))),
        first_or(_mm_set1_epi8(static_cast<char>(f.first_or))),
        last(_mm_set1_epi8(static_cast<char>(f.last))),
        last_or(_mm_set1_epi8(static_cast<char>(f.last_or))) {}
  template <bool kFold>
  uint32_t candidates(const uint8_t* p, int64_t m) const {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m - 1));
    if constexpr (kFold) {
      a = _mm_or_si128(a, first_or);
      b = _mm_or_si128(b, last_or);
    }
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
  }
};

int64_t find_sse2(const uint8_t* hay, int64_t n, int64_t from, int64_t m, FilterBytes f,
                  const PatternScanner& self, int64_t& tail) {
  // Exact searches skip the case bits.
  return f.first_or | f.last_or ? find_filtered<Sse2Lanes, true>(hay, n, from, m, f, self, tail)
                                : find_filtered<Sse2Lanes, false>(hay, n, from, m, f, self, tail);
}
#pragma GCC pop_options

}  // namespace
#endif

int64_t PatternScanner::find(const uint8_t* hay, int64_t n, int64_t from) const {
  const auto m = static_cast<int64_t>(m_);
  if (m == 0 || from < 0 || from + m > n) return -1;
#ifdef BL_X86
  if (path_ != ScanPath::scalar) {
    const FilterBytes f{first_, first_or_, last_, last_or_};
    int64_t tail = from;
    const int64_t r = path_ == ScanPath::avx2 ? find_avx2(hay, n, from, m, f, *this, tail)
                                              : find_sse2(hay, n, from, m, f, *this, tail);
    return r >= 0 ? r : find_scalar(hay, n, tail);
  }
#endif
  return find_scalar(hay, n, from);
}

int64_t PatternScanner::count(const uint8_t* hay, int64_t n, int64_t from, int64_t start_end) const {
  const auto m = static_cast<int64_t>(m_);
  const int64_t limit = std::min(n, start_end - 1 + m);
  int64_t found = 0;
  for (int64_t i = find(hay, limit, from); i >= 0; i = find(hay, limit, i + 1)) ++found;
  return found;
}

}  // namespace bl
