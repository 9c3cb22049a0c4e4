#include "document/journal_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "document/change_target.h"
#include "platform/state_files.h"

namespace bl {

std::string ChangeRecord::label_text() const { return std::string(label, strnlen(label, sizeof label)); }

void ChangeRecord::set_label(const std::string& text) {
  std::memset(label, 0, sizeof label);
  std::memcpy(label, text.data(), std::min(text.size(), sizeof label - 1));
}

namespace {

inline uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
inline uint64_t mix(uint64_t h, uint64_t w) { return rotl(h ^ (w * 0x9E3779B97F4A7C15ull), 29) * 0xBF58476D1CE4E5B9ull; }

}  // namespace

// Four independent lanes over 32-byte steps keep the multiplier pipeline busy.
uint64_t checksum(const void* data, size_t n, uint64_t seed) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint64_t h[4] = {seed ^ 0x243F6A8885A308D3ull, seed ^ 0x13198A2E03707344ull, seed ^ 0xA4093822299F31D0ull,
                   seed ^ 0x082EFA98EC4E6C89ull};
  size_t i = 0;
  for (; i + 32 <= n; i += 32)
    for (int lane = 0; lane < 4; ++lane) {
      uint64_t w;
      std::memcpy(&w, p + i + 8 * lane, 8);
      h[lane] = mix(h[lane], w);
    }
  uint64_t tail = 0;
  for (size_t k = 0; i + k < n; ++k) tail = tail << 8 | p[i + k];
  uint64_t r = mix(h[0], tail ^ n);
  for (int lane = 1; lane < 4; ++lane) r = mix(r, h[lane]);
  return r ^ (r >> 31);
}

namespace {

void put_entry(std::vector<uint8_t>& out, int64_t offset, uint32_t length, BeforeForm form, const uint8_t* data) {
  BeforeEntryHead head{offset, length, static_cast<uint8_t>(form), {}};
  const size_t start = out.size();
  const size_t bytes = entry_data_bytes(head);
  out.resize(start + sizeof head + padded(bytes), 0);
  std::memcpy(out.data() + start, &head, sizeof head);
  if (data != nullptr) std::memcpy(out.data() + start + sizeof head, data, bytes);
}

}  // namespace

namespace {

constexpr uint64_t kBit5 = 0x2020202020202020ull;

uint64_t word_at(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// A map byte spread back: bit i becomes bit 5 of byte i.
constexpr auto kSpread = [] {
  std::array<uint64_t, 256> t{};
  for (unsigned m = 0; m < 256; ++m)
    for (unsigned i = 0; i < 8; ++i)
      if (m & (1u << i)) t[m] |= uint64_t{0x20} << (8 * i);
  return t;
}();
uint64_t spread_bit5(uint8_t m) { return kSpread[m]; }

}  // namespace

namespace {

#if !defined(__SSE2__)
// Bit 5 of each byte of w, gathered: byte i gives bit i (the products land on distinct bits).
uint8_t gather_bit5(uint64_t w) { return static_cast<uint8_t>((((w & kBit5) >> 5) * 0x0102040810204080ull) >> 56); }

// Bytes whose bit 5 is set in w.
uint32_t bit5_bytes(uint64_t w) {
  return static_cast<uint32_t>((((w & kBit5) >> 5) * 0x0101010101010101ull) >> 56);
}
#endif

// Both maps of the n bytes at o -> w in one pass: bit i of set_map is byte i's bit 5
// going from set to clear, of clear_map the other way (the maps come zeroed); changed
// counts the bytes that differ. False at the first difference in another bit, looked for
// every 256 bytes.
bool build_maps(const uint8_t* o, const uint8_t* w, uint32_t n, uint8_t* set_map, uint8_t* clear_map,
                size_t& changed) {
  uint32_t i = 0;
  changed = 0;
#if defined(__SSE2__)
  // Sixteen bytes a step; moving bit 5 up to bit 7 lets movemask gather it. The changed
  // bytes are counted per lane (at most 16 per 256 bytes) and summed at each check.
  const __m128i bit5 = _mm_set1_epi8(0x20), zero = _mm_setzero_si128();
  __m128i other = zero, counts = zero;
  const auto sum_counts = [&] {
    const __m128i sums = _mm_sad_epu8(counts, zero);
    changed += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
    counts = zero;
  };
  for (; i + 16 <= n; i += 16) {
    const __m128i ov = _mm_loadu_si128(reinterpret_cast<const __m128i*>(o + i));
    const __m128i d = _mm_xor_si128(ov, _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i)));
    other = _mm_or_si128(other, _mm_andnot_si128(bit5, d));
    const auto s = static_cast<uint16_t>(_mm_movemask_epi8(_mm_slli_epi16(_mm_and_si128(d, ov), 2)));
    const auto c = static_cast<uint16_t>(_mm_movemask_epi8(_mm_slli_epi16(_mm_andnot_si128(ov, d), 2)));
    std::memcpy(set_map + i / 8, &s, 2);
    std::memcpy(clear_map + i / 8, &c, 2);
    counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(_mm_and_si128(d, bit5), bit5));
    if ((i & 255) == 240) {
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(other, zero)) != 0xFFFF) return false;
      sum_counts();
    }
  }
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(other, zero)) != 0xFFFF) return false;
  sum_counts();
#else
  uint64_t other = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t ow = word_at(o + i), d = ow ^ word_at(w + i);
    other |= d & ~kBit5;
    set_map[i / 8] = gather_bit5(d & ow);
    clear_map[i / 8] = gather_bit5(d & ~ow);
    changed += bit5_bytes(d);
    if ((i & 255) == 248 && other != 0) return false;
  }
  if (other != 0) return false;
#endif
  for (; i < n; ++i) {
    const uint8_t d = o[i] ^ w[i];
    if ((d & ~0x20u) != 0) return false;
    const auto bit = static_cast<uint8_t>(1u << (i % 8));
    if (d != 0 && (o[i] & 0x20) != 0) set_map[i / 8] |= bit;
    if (d != 0 && (o[i] & 0x20) == 0) clear_map[i / 8] |= bit;
    changed += d != 0;
  }
  return true;
}

// Whether a map has a bit set.
bool any_bit(const uint8_t* map, size_t bytes) {
  uint64_t any = 0;
  size_t i = 0;
  for (; i + 8 <= bytes; i += 8) any |= word_at(map + i);
  for (; i < bytes; ++i) any |= map[i];
  return any != 0;
}

// The bit map entries of [first, last), when every difference there is a case change and
// worth(bytes of the maps, bytes changed) takes them: one for the letters whose bit 5 was
// set and is now clear, one for the other way, each only where such a letter is. One
// pass, given up at the first other difference. False: nothing was written.
template <class Worth>
bool put_case_maps(int64_t offset, const uint8_t* old_bytes, const uint8_t* new_bytes, uint32_t first, uint32_t last,
                   Worth worth, std::vector<uint8_t>& out) {
  // Both entries are made at once, the set one first; one without a bit goes again.
  const uint32_t length = last - first;
  const size_t map = (length + 7) / 8, entry = sizeof(BeforeEntryHead) + padded(map);
  const size_t start = out.size();
  out.resize(start + 2 * entry, 0);
  uint8_t* const set_entry = out.data() + start;
  uint8_t* const clear_entry = set_entry + entry;
  size_t changed = 0;
  if (!build_maps(old_bytes + first, new_bytes + first, length, set_entry + sizeof(BeforeEntryHead),
                  clear_entry + sizeof(BeforeEntryHead), changed)) {
    out.resize(start);
    return false;
  }
  const bool any_set = any_bit(set_entry + sizeof(BeforeEntryHead), map);
  const bool any_clear = any_bit(clear_entry + sizeof(BeforeEntryHead), map);
  const size_t map_bytes = (any_set ? entry : 0) + (any_clear ? entry : 0);
  if (!worth(map_bytes, changed)) {
    out.resize(start);
    return false;
  }
  const BeforeEntryHead set_head{offset + first, length, static_cast<uint8_t>(BeforeForm::set_bit5), {}};
  const BeforeEntryHead clear_head{offset + first, length, static_cast<uint8_t>(BeforeForm::clear_bit5), {}};
  std::memcpy(set_entry, &set_head, sizeof set_head);
  std::memcpy(clear_entry, &clear_head, sizeof clear_head);
  if (!any_set) std::memmove(set_entry, clear_entry, entry);
  if (!any_set || !any_clear) out.resize(start + entry);
  return true;
}

// The whole range as bit maps, when every difference is a case change and the maps are
// no larger than raw entries of the changed bytes could be (the case change of text).
bool encode_case_maps(int64_t offset, const uint8_t* old_bytes, const uint8_t* new_bytes, uint32_t n,
                      std::vector<uint8_t>& out) {
  uint32_t first = 0, last = n;
  while (first < n && old_bytes[first] == new_bytes[first]) ++first;
  while (last > first && old_bytes[last - 1] == new_bytes[last - 1]) --last;
  if (first == last) return false;
  const auto no_larger = [](size_t map_bytes, size_t changed) { return map_bytes <= changed + sizeof(BeforeEntryHead); };
  return put_case_maps(offset, old_bytes, new_bytes, first, last, no_larger, out);
}

}  // namespace

namespace {

// Whole equal words between two differences that split a raw entry (16 bytes or more: an
// entry head costs that much) and that end a piece, the range a bit map may cover (a map
// spends a byte on every 8 bytes of a gap).
constexpr uint32_t kRawGapWords = 2;
constexpr uint32_t kPieceGapWords = 32;

// The word at byte i of p, zero-filled past n.
uint64_t word_in(const uint8_t* p, uint32_t i, uint32_t n) {
  if (i + 8 <= n) return word_at(p + i);
  uint64_t w = 0;
  std::memcpy(&w, p + i, n - i);
  return w;
}

struct Run {
  uint32_t first, last;  // bytes [first, last): the first and the last differ
};

// One piece of differences: raw entries, one a run, or bit maps over the whole piece
// when every difference is a case change and the maps are smaller.
void encode_piece(int64_t offset, const uint8_t* old_bytes, const uint8_t* new_bytes, const std::vector<Run>& runs,
                  std::vector<uint8_t>& out) {
  size_t raw_bytes = 0;
  for (const Run& r : runs) raw_bytes += sizeof(BeforeEntryHead) + padded(r.last - r.first);
  const auto smaller = [&](size_t map_bytes, size_t) { return map_bytes < raw_bytes; };
  if (put_case_maps(offset, old_bytes, new_bytes, runs.front().first, runs.back().last, smaller, out)) return;
  for (const Run& r : runs) put_entry(out, offset + r.first, r.last - r.first, BeforeForm::raw, old_bytes + r.first);
}

// The byte behind the last difference of word i (d: its difference, not 0).
uint32_t end_of_difference(uint32_t i, uint64_t d) {
  return i + (63 - static_cast<uint32_t>(std::countl_zero(d))) / 8 + 1;
}

uint64_t difference_at(const uint8_t* old_bytes, const uint8_t* new_bytes, uint32_t i, uint32_t n) {
  return word_in(old_bytes, i, n) ^ word_in(new_bytes, i, n);
}

}  // namespace


namespace {

// From i on in steps of 32 bytes, the first step whose 32 bytes are not all equal, or
// where fewer than 40 bytes are left (the word after the step is looked at by itself).
uint32_t skip_equal(const uint8_t* o, const uint8_t* w, uint32_t i, uint32_t n) {
#if defined(__SSE2__)
  const auto equal32 = [&](uint32_t k) {
    const auto* a = reinterpret_cast<const __m128i*>(o + k);
    const auto* b = reinterpret_cast<const __m128i*>(w + k);
    const __m128i e = _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(a), _mm_loadu_si128(b)),
                                    _mm_cmpeq_epi8(_mm_loadu_si128(a + 1), _mm_loadu_si128(b + 1)));
    return _mm_movemask_epi8(e) == 0xFFFF;
  };
  for (; i + 40 <= n && equal32(i); i += 32) {
  }
#else
  for (; i + 40 <= n; i += 32) {
    uint64_t d = 0;
    for (uint32_t k = i; k < i + 32; k += 8) d |= word_at(o + k) ^ word_at(w + k);
    if (d != 0) break;
  }
#endif
  return i;
}

}  // namespace

// Word by word (little-endian: byte k of a word is bits 8k..8k+7), the differences are
// gathered into runs and the runs into pieces; a word that continues a run only moves the
// run's end.
void encode_before(int64_t offset, const uint8_t* old_bytes, const uint8_t* new_bytes, uint32_t n,
                   std::vector<uint8_t>& out) {
  if (encode_case_maps(offset, old_bytes, new_bytes, n, out)) return;
  std::vector<Run> runs;
  uint32_t equal_words = 0;  // whole equal words since the last difference
  uint32_t last_word = 0;    // the last word that differs
  bool any = false;
  for (uint32_t i = 0; i < n; i += 8) {
    // Long equal stretches (most of a sparse replace) four words at a time.
    if (equal_words != 0) {
      const uint32_t from = i;
      i = skip_equal(old_bytes, new_bytes, i, n);
      equal_words += (i - from) / 8;
    }
    const uint64_t d = i + 8 <= n ? word_at(old_bytes + i) ^ word_at(new_bytes + i)
                                  : difference_at(old_bytes, new_bytes, i, n);
    if (d == 0) {
      ++equal_words;
      continue;
    }
    if (equal_words >= kRawGapWords || !any) [[unlikely]] {
      if (any) {
        runs.back().last = end_of_difference(last_word, difference_at(old_bytes, new_bytes, last_word, n));
        if (equal_words >= kPieceGapWords) {
          encode_piece(offset, old_bytes, new_bytes, runs, out);
          runs.clear();
        }
      }
      runs.push_back({i + static_cast<uint32_t>(std::countr_zero(d)) / 8, 0});
      any = true;
    }
    last_word = i;
    equal_words = 0;
  }
  if (!any) return;
  runs.back().last = end_of_difference(last_word, difference_at(old_bytes, new_bytes, last_word, n));
  encode_piece(offset, old_bytes, new_bytes, runs, out);
}

void apply_before(const BeforeEntryHead& head, const uint8_t* data, uint8_t* bytes) {
  if (head.form == static_cast<uint8_t>(BeforeForm::raw)) {
    std::memcpy(bytes, data, head.length);
    return;
  }
  const bool set = head.form == static_cast<uint8_t>(BeforeForm::set_bit5);
  uint32_t i = 0;
  for (; i + 8 <= head.length; i += 8) {
    const uint64_t m = spread_bit5(data[i / 8]);
    const uint64_t w = word_at(bytes + i);
    const uint64_t r = set ? w | m : w & ~m;
    std::memcpy(bytes + i, &r, 8);
  }
  for (; i < head.length; ++i)
    if (data[i / 8] & (1u << (i % 8))) bytes[i] = static_cast<uint8_t>(set ? bytes[i] | 0x20 : bytes[i] & ~0x20);
}

namespace {

// Entries at most this far apart are put back with one read and one write of the range
// around them (the bytes between written as they are), up to this many bytes at a time.
constexpr int64_t kApplyGap = 4096;
constexpr int64_t kApplyBytes = 1 << 20;

BeforeEntryHead head_at(const std::vector<uint8_t>& payload, size_t at) {
  BeforeEntryHead h;
  std::memcpy(&h, payload.data() + at, sizeof h);
  return h;
}

}  // namespace

bool apply_entries(const std::vector<uint8_t>& payload, ChangeTarget& target) {
  std::vector<size_t> starts;
  for (size_t at = 0; at + sizeof(BeforeEntryHead) <= payload.size();) {
    starts.push_back(at);
    at += sizeof(BeforeEntryHead) + padded(entry_data_bytes(head_at(payload, at)));
  }
  std::vector<uint8_t> bytes;
  // Groups of neighbouring entries, the last entry first; within a group too.
  for (size_t end = starts.size(); end > 0;) {
    const BeforeEntryHead last = head_at(payload, starts[end - 1]);
    int64_t lo = last.offset, hi = last.offset + last.length;
    size_t begin = end - 1;
    for (; begin > 0; --begin) {
      const BeforeEntryHead h = head_at(payload, starts[begin - 1]);
      const int64_t from = std::min(lo, h.offset), to = std::max(hi, h.offset + int64_t{h.length});
      if (to - from > kApplyBytes || h.offset > hi + kApplyGap || h.offset + h.length + kApplyGap < lo) break;
      lo = from;
      hi = to;
    }
    if (end - begin == 1 && last.form == static_cast<uint8_t>(BeforeForm::raw)) {
      if (!target.write_at(last.offset, payload.data() + starts[begin] + sizeof last, last.length)) return false;
    } else if (end - begin == 1) {
      // A large map alone goes back a part at a time, so the bytes stay in the cache.
      const uint8_t* const map = payload.data() + starts[begin] + sizeof last;
      for (int64_t done = 0; done < last.length; done += kApplyBytes) {
        BeforeEntryHead part = last;
        part.offset += done;
        part.length = static_cast<uint32_t>(std::min<int64_t>(kApplyBytes, last.length - done));
        bytes.resize(part.length);
        if (!target.read_at(part.offset, bytes.data(), part.length)) return false;
        apply_before(part, map + done / 8, bytes.data());
        if (!target.write_at(part.offset, bytes.data(), part.length)) return false;
      }
    } else {
      bytes.resize(static_cast<size_t>(hi - lo));
      if (!target.read_at(lo, bytes.data(), hi - lo)) return false;
      for (size_t k = end; k > begin; --k) {
        const BeforeEntryHead h = head_at(payload, starts[k - 1]);
        apply_before(h, payload.data() + starts[k - 1] + sizeof h, bytes.data() + (h.offset - lo));
      }
      if (!target.write_at(lo, bytes.data(), hi - lo)) return false;
    }
    end = begin;
  }
  return true;
}

namespace {

uint64_t header_sum(const FrameHeader& h) { return checksum(&h, offsetof(FrameHeader, header_sum), 0x4A524E4C); }

}  // namespace

int64_t write_frame(StateFile& file, int64_t at, FrameType type, uint64_t change, const void* payload,
                    size_t length, FrameHeader* written) {
  FrameHeader h{};
  std::memcpy(h.magic, kJournalMagic, 4);
  h.version = kJournalVersion;
  h.type = static_cast<uint16_t>(type);
  h.change = change;
  h.length = length;
  h.payload_sum = checksum(payload, length, change);
  h.header_sum = header_sum(h);
  if (written != nullptr) *written = h;
  // Header and payload in one write where the payload is small; a large payload follows.
  const size_t total = sizeof h + padded(length);
  if (length <= 64 * 1024) {
    std::vector<uint8_t> buf(total, 0);
    std::memcpy(buf.data(), &h, sizeof h);
    if (length > 0) std::memcpy(buf.data() + sizeof h, payload, length);
    return file.write_at(at, buf.data(), buf.size()) ? at + static_cast<int64_t>(total) : -1;
  }
  const uint8_t zeros[8] = {};
  const bool ok = file.write_at(at, &h, sizeof h) && file.write_at(at + sizeof h, payload, length) &&
                  file.write_at(at + static_cast<int64_t>(sizeof h + length), zeros, padded(length) - length);
  return ok ? at + static_cast<int64_t>(total) : -1;
}

namespace {

enum class HeaderState { good, bad, other_version };

HeaderState check_header(const FrameHeader& h) {
  if (std::memcmp(h.magic, kJournalMagic, 4) != 0 || h.header_sum != header_sum(h)) return HeaderState::bad;
  if (h.version != kJournalVersion) return HeaderState::other_version;
  return HeaderState::good;
}

// True when a whole frame header stands somewhere behind `from` (an 8-byte boundary):
// then a bad frame at `from` is damage, not the torn end of the last append.
bool whole_header_after(StateFile& file, int64_t from, int64_t size) {
  std::vector<uint8_t> buf(1 << 20);
  for (int64_t at = from + 8; at + static_cast<int64_t>(sizeof(FrameHeader)) <= size;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(buf.size()), size - at));
    if (!file.read_at(at, buf.data(), n)) return false;
    for (size_t k = 0; k + sizeof(FrameHeader) <= n; k += 8) {
      FrameHeader h;
      std::memcpy(&h, buf.data() + k, sizeof h);
      if (check_header(h) != HeaderState::bad) return true;
    }
    at += static_cast<int64_t>(n - sizeof(FrameHeader) + 8);
    if (n < sizeof(FrameHeader) + 8) break;
  }
  return false;
}

}  // namespace

bool read_frame_payload(StateFile& file, const Frame& frame, std::vector<uint8_t>& payload) {
  payload.resize(frame.header.length);
  return file.read_at(frame.at + static_cast<int64_t>(sizeof(FrameHeader)), payload.data(), payload.size()) &&
         checksum(payload.data(), payload.size(), frame.header.change) == frame.header.payload_sum;
}

SegmentScan scan_segment(StateFile& file) {
  SegmentScan scan;
  const int64_t size = file.size();
  int64_t at = 0;
  while (at < size) {
    Frame f;
    f.at = at;
    const bool whole_header = at + static_cast<int64_t>(sizeof(FrameHeader)) <= size &&
                              file.read_at(at, &f.header, sizeof f.header);
    const HeaderState state = whole_header ? check_header(f.header) : HeaderState::bad;
    if (state == HeaderState::other_version) {
      scan.end = ScanEnd::other_version;
      break;
    }
    const int64_t next = at + static_cast<int64_t>(sizeof(FrameHeader) + padded(f.header.length));
    bool good = state == HeaderState::good && next <= size && next > at;
    if (good) {
      // Payloads are checked all the same; only the small ones are kept.
      good = read_frame_payload(file, f, f.payload);
      if (f.header.type == static_cast<uint16_t>(FrameType::before)) f.payload = {};
    }
    if (!good) {
      scan.end = at == 0 && size < static_cast<int64_t>(sizeof(FrameHeader)) ? ScanEnd::corrupt
                 : whole_header_after(file, at, size)                         ? ScanEnd::corrupt
                                                                               : ScanEnd::torn_tail;
      if (at == 0) scan.end = ScanEnd::corrupt;  // not one whole frame: not a journal
      break;
    }
    scan.frames.push_back(std::move(f));
    at = next;
  }
  scan.valid_end = at;
  return scan;
}

}  // namespace bl
