#include "search/block_scan.h"

#include <algorithm>
#include <cstring>
#include <string_view>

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

namespace {

// How common a byte is in the files searched, roughly: zeros, blanks and line ends most,
// then the letters of text in their order of frequency (a capital, unless folded, rarer),
// digits and punctuation, and other bytes least.
int commonness(uint8_t c, bool fold) {
  static constexpr std::string_view kLetters = "etaoinsrhldcumfpgwybvkxjqz";
  if (c == 0 || c == ' ' || c == '\n' || c == '\r' || c == 0xFF) return 100;
  if (const uint8_t lower = lower_letter(c); lower >= 'a' && lower <= 'z') {
    const int rank = 90 - 2 * static_cast<int>(kLetters.find(static_cast<char>(lower)));
    return lower == c || fold ? rank : rank - 40;
  }
  if (c >= '0' && c <= '9') return 45;
  return c > ' ' && c < 0x7F ? 40 : 10;
}

}  // namespace

// The filter compares the rarest bytes, the pattern's ends first among equals (they
// reject most of a repeated run).
PatternScanner::PatternScanner(std::string_view pattern, bool fold, ScanPath path)
    : m_(std::min(pattern.size(), pat_.size())), fold_(fold), path_(scan_path_available(path) ? path : ScanPath::scalar) {
  std::memcpy(pat_.data(), pattern.data(), m_);
  if (m_ == 0) return;
  std::array<uint8_t, 32> order{};
  size_t n = 0;
  order[n++] = static_cast<uint8_t>(m_ - 1);
  if (m_ > 1) order[n++] = 0;
  for (size_t j = 1; j + 1 < m_; ++j) order[n++] = static_cast<uint8_t>(j);
  std::stable_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n), [&](uint8_t x, uint8_t y) {
    return commonness(pat_[x], fold_) < commonness(pat_[y], fold_);
  });
  for (size_t k = 0; k < probes_.size(); ++k) {
    Probe& p = probes_[k];
    p.at = order[k < n ? k : 0];
    p.byte = pat_[p.at];
    if (fold_ && p.byte >= 'A' && p.byte <= 'Z') {
      p.or_bits = 0x20;
      p.byte |= 0x20;
      probes_fold_ = true;
    }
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
  const auto passes = [&](const uint8_t* p) {
    for (const Probe& probe : probes_)
      if ((p[probe.at] | probe.or_bits) != probe.byte) return false;
    return true;
  };
  for (int64_t i = from; i + m <= n; ++i)
    if (passes(hay + i) && matches_at(hay + i)) return i;
  return -1;
}

#ifdef BL_X86
namespace {

// The filter, written once for both vector widths: a mask of the positions i, i + 1, ...
// where each probe's byte stands at its offset (the 20h bit forced for letters when
// folding); candidates are verified in full. Each width's lanes are compiled for its
// target and the loop inlined into each target's function. The lanes are made afresh
// after each verification, so that no vector lives across its call: the scanning loop
// keeps them in registers.
struct Filter {
  int64_t at[3];
  uint8_t byte[3], or_bits[3];
};

template <class Lanes, bool kFold>
__attribute__((always_inline)) inline int64_t find_filtered(const uint8_t* hay, int64_t n, int64_t from,
                                                            int64_t m, const Filter& f,
                                                            const PatternScanner& self, int64_t& tail) {
  constexpr int64_t w = Lanes::kWidth;
  int64_t i = from;
  for (;;) {
    uint64_t mask = 0;  // bit j: a candidate at i + j
    int64_t span = 2 * w;
    {
      const Lanes lanes(f);
      // Two vectors a turn: candidates are rare, so most turns end at one test.
      for (; i + m - 1 + 2 * w <= n; i += 2 * w) {
        mask = lanes.template candidates<kFold>(hay + i) |
               uint64_t{lanes.template candidates<kFold>(hay + i + w)} << w;
        if (mask != 0) break;
      }
      if (mask == 0 && i + m - 1 + w <= n) {
        span = w;
        mask = lanes.template candidates<kFold>(hay + i);
        if (mask == 0) i += w;
      }
    }
    if (mask == 0) break;
    for (; mask != 0; mask &= mask - 1) {
      const int64_t at = i + __builtin_ctzll(mask);
      if (self.matches_at(hay + at)) return at;
    }
    i += span;
  }
  tail = i;  // no match before i: the caller finishes the tail
  return -1;
}

#pragma GCC push_options
#pragma GCC target("avx2")
struct Avx2Lanes {
  static constexpr int kWidth = 32;
  int64_t at0, at1, at2;
  __m256i b0, b1, b2, o0, o1, o2;
  explicit Avx2Lanes(const Filter& f)
      : at0(f.at[0]), at1(f.at[1]), at2(f.at[2]),
        b0(_mm256_set1_epi8(static_cast<char>(f.byte[0]))),
        b1(_mm256_set1_epi8(static_cast<char>(f.byte[1]))),
        b2(_mm256_set1_epi8(static_cast<char>(f.byte[2]))),
        o0(_mm256_set1_epi8(static_cast<char>(f.or_bits[0]))),
        o1(_mm256_set1_epi8(static_cast<char>(f.or_bits[1]))),
        o2(_mm256_set1_epi8(static_cast<char>(f.or_bits[2]))) {}
  template <bool kFold>
  uint32_t candidates(const uint8_t* p) const {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at0));
    __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at1));
    __m256i z = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at2));
    if constexpr (kFold) {
      x = _mm256_or_si256(x, o0);
      y = _mm256_or_si256(y, o1);
      z = _mm256_or_si256(z, o2);
    }
    const __m256i hit = _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(x, b0), _mm256_cmpeq_epi8(y, b1)),
                                         _mm256_cmpeq_epi8(z, b2));
    return static_cast<uint32_t>(_mm256_movemask_epi8(hit));
  }
};

int64_t find_avx2(const uint8_t* hay, int64_t n, int64_t from, int64_t m, const Filter& f, bool fold,
                  const PatternScanner& self, int64_t& tail) {
  // Exact searches skip the case bits.
  return fold ? find_filtered<Avx2Lanes, true>(hay, n, from, m, f, self, tail)
              : find_filtered<Avx2Lanes, false>(hay, n, from, m, f, self, tail);
}
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("sse2")
struct Sse2Lanes {
  static constexpr int kWidth = 16;
  int64_t at0, at1, at2;
  __m128i b0, b1, b2, o0, o1, o2;
  explicit Sse2Lanes(const Filter& f)
      : at0(f.at[0]), at1(f.at[1]), at2(f.at[2]),
        b0(_mm_set1_epi8(static_cast<char>(f.byte[0]))),
        b1(_mm_set1_epi8(static_cast<char>(f.byte[1]))),
        b2(_mm_set1_epi8(static_cast<char>(f.byte[2]))),
        o0(_mm_set1_epi8(static_cast<char>(f.or_bits[0]))),
        o1(_mm_set1_epi8(static_cast<char>(f.or_bits[1]))),
        o2(_mm_set1_epi8(static_cast<char>(f.or_bits[2]))) {}
  template <bool kFold>
  uint32_t candidates(const uint8_t* p) const {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at0));
    __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at1));
    __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at2));
    if constexpr (kFold) {
      x = _mm_or_si128(x, o0);
      y = _mm_or_si128(y, o1);
      z = _mm_or_si128(z, o2);
    }
    const __m128i hit = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(x, b0), _mm_cmpeq_epi8(y, b1)),
                                      _mm_cmpeq_epi8(z, b2));
    return static_cast<uint32_t>(_mm_movemask_epi8(hit));
  }
};

int64_t find_sse2(const uint8_t* hay, int64_t n, int64_t from, int64_t m, const Filter& f, bool fold,
                  const PatternScanner& self, int64_t& tail) {
  return fold ? find_filtered<Sse2Lanes, true>(hay, n, from, m, f, self, tail)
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
    Filter f{};
    for (int k = 0; k < kProbes; ++k) {
      f.at[k] = probes_[static_cast<size_t>(k)].at;
      f.byte[k] = probes_[static_cast<size_t>(k)].byte;
      f.or_bits[k] = probes_[static_cast<size_t>(k)].or_bits;
    }
    int64_t tail = from;
    const int64_t r = path_ == ScanPath::avx2 ? find_avx2(hay, n, from, m, f, probes_fold_, *this, tail)
                                              : find_sse2(hay, n, from, m, f, probes_fold_, *this, tail);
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
