#include "search/block_scan.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BL_X86 1
#endif

namespace bl {

void NullExclusions::add(std::string_view bytes) {
  for (const char ch : bytes) {
    const auto v = static_cast<uint8_t>(ch);
    if (v == 0 || v > 253 || taken[v]) continue;
    taken[v] = true;
    --free_values;
    --(v < 0x80 ? free_low : free_high);
  }
  size_t k = 0;
  for (int v = 1; v <= 253 && k < probes.size(); ++v)
    if (!taken[v]) probes[k++] = static_cast<uint8_t>(v);
}

uint8_t choose_null_substitute(const uint8_t* block, int n, const NullExclusions& ex) {
  std::array<bool, 256> seen = ex.taken;
  for (int i = 0; i < n; ++i) seen[block[i]] = true;
  for (int v = 1; v <= 253; ++v)
    if (!seen[v]) return static_cast<uint8_t>(v);
  return 0;
}

namespace {

// Every free value must occur in the block, so the block needs at least as many bytes in
// each half of the code table as that half has free values. Text fails the upper half at
// once; only blocks that pass look at every value.
bool lacks_substitute_scalar(const uint8_t* block, int n, const NullExclusions& ex) {
  int high = 0, zero = 0;
  for (int i = 0; i < n; ++i) {
    high += block[i] >> 7;
    zero += block[i] == 0;
  }
  if (high < ex.free_high || n - high - zero < ex.free_low) return false;
  return choose_null_substitute(block, n, ex) == 0;
}

#if defined(__x86_64__) || defined(__i386__)
// A full block, 32 bytes at a time: the count of bytes 80h and above, then whether the
// first eight free values all occur. Random data fails one of them almost always.
__attribute__((target("avx2,popcnt"))) bool lacks_substitute_avx2(const uint8_t* block,
                                                                  const NullExclusions& ex) {
  constexpr int kChunks = 320 / 32;
  __m256i chunk[kChunks];
  int high = 0;
  for (int c = 0; c < kChunks; ++c) {
    chunk[c] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * c));
    high += __builtin_popcount(static_cast<uint32_t>(_mm256_movemask_epi8(chunk[c])));
  }
  if (high < ex.free_high) return false;
  for (const uint8_t v : ex.probes) {
    const __m256i want = _mm256_set1_epi8(static_cast<char>(v));
    __m256i any = _mm256_setzero_si256();
    for (int c = 0; c < kChunks; ++c) any = _mm256_or_si256(any, _mm256_cmpeq_epi8(chunk[c], want));
    if (_mm256_movemask_epi8(any) == 0) return false;
  }
  return lacks_substitute_scalar(block, 320, ex);
}

const bool kBlockAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("popcnt") != 0;
}();
#endif

}  // namespace

bool lacks_null_substitute(const uint8_t* block, int n, const NullExclusions& ex) {
  if (n < ex.free_values) return false;
#if defined(__x86_64__) || defined(__i386__)
  if (n == 320 && kBlockAvx2) return lacks_substitute_avx2(block, ex);
#endif
  return lacks_substitute_scalar(block, n, ex);
}

PatternScanner::PatternScanner(std::string_view pattern, bool fold)
    : m_(std::min(pattern.size(), pat_.size())), fold_(fold) {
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
    if (fold_upper(p[j]) != pat_[j]) return false;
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

// The first- and last-byte filter over 32 positions at a time; candidates are verified.
__attribute__((target("avx2"))) int64_t find_avx2(const uint8_t* hay, int64_t n, int64_t from,
                                                  int64_t m, uint8_t first, uint8_t first_or,
                                                  uint8_t last, uint8_t last_or,
                                                  const PatternScanner& self,
                                                  bool (*verify)(const PatternScanner&, const uint8_t*),
                                                  int64_t& tail) {
  const __m256i vf = _mm256_set1_epi8(static_cast<char>(first));
  const __m256i vfo = _mm256_set1_epi8(static_cast<char>(first_or));
  const __m256i vl = _mm256_set1_epi8(static_cast<char>(last));
  const __m256i vlo = _mm256_set1_epi8(static_cast<char>(last_or));
  int64_t i = from;
  for (; i + m - 1 + 32 <= n; i += 32) {
    const __m256i a = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + i)), vfo);
    const __m256i b =
        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + i + m - 1)), vlo);
    auto mask = static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, vf), _mm256_cmpeq_epi8(b, vl))));
    while (mask != 0) {
      const int bit = __builtin_ctz(mask);
      if (verify(self, hay + i + bit)) return i + bit;
      mask &= mask - 1;
    }
  }
  tail = i;  // no match before i: the caller finishes the tail
  return -1;
}

__attribute__((target("sse2"))) int64_t find_sse2(const uint8_t* hay, int64_t n, int64_t from,
                                                  int64_t m, uint8_t first, uint8_t first_or,
                                                  uint8_t last, uint8_t last_or,
                                                  const PatternScanner& self,
                                                  bool (*verify)(const PatternScanner&, const uint8_t*),
                                                  int64_t& tail) {
  const __m128i vf = _mm_set1_epi8(static_cast<char>(first));
  const __m128i vfo = _mm_set1_epi8(static_cast<char>(first_or));
  const __m128i vl = _mm_set1_epi8(static_cast<char>(last));
  const __m128i vlo = _mm_set1_epi8(static_cast<char>(last_or));
  int64_t i = from;
  for (; i + m - 1 + 16 <= n; i += 16) {
    const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i)), vfo);
    const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + m - 1)), vlo);
    auto mask = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, vf), _mm_cmpeq_epi8(b, vl))));
    while (mask != 0) {
      const int bit = __builtin_ctz(mask);
      if (verify(self, hay + i + bit)) return i + bit;
      mask &= mask - 1;
    }
  }
  tail = i;
  return -1;
}

const bool kHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

}  // namespace
#endif

int64_t PatternScanner::find(const uint8_t* hay, int64_t n, int64_t from) const {
  const auto m = static_cast<int64_t>(m_);
  if (m == 0 || from < 0 || from + m > n) return -1;
#ifdef BL_X86
  auto verify = [](const PatternScanner& s, const uint8_t* p) { return s.matches_at(p); };
  const auto vector_find = kHasAvx2 ? find_avx2 : find_sse2;
  int64_t tail = from;
  const int64_t r = vector_find(hay, n, from, m, first_, first_or_, last_, last_or_, *this, verify, tail);
  return r >= 0 ? r : find_scalar(hay, n, tail);
#else
  return find_scalar(hay, n, from);
#endif
}

int64_t PatternScanner::count(const uint8_t* hay, int64_t n, int64_t from, int64_t start_end) const {
  const auto m = static_cast<int64_t>(m_);
  const int64_t limit = std::min(n, start_end - 1 + m);
  int64_t found = 0;
  for (int64_t i = find(hay, limit, from); i >= 0; i = find(hay, limit, i + 1)) ++found;
  return found;
}

}  // namespace bl
