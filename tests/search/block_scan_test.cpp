#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/letter_case.h"
#include "search/block_scan.h"

namespace bl {
namespace {

// n bytes that end right before a page nobody may read: a scan that looks one byte past
// the end of its data faults.
class GuardedBytes {
 public:
  GuardedBytes() {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    map_ = static_cast<uint8_t*>(mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (map_ == MAP_FAILED) throw std::runtime_error("mmap");
    mprotect(map_ + 2 * page_, page_, PROT_NONE);
  }
  ~GuardedBytes() { munmap(map_, 3 * page_); }
  const uint8_t* hold(const std::string& bytes) {
    uint8_t* at = map_ + 2 * page_ - bytes.size();
    std::copy(bytes.begin(), bytes.end(), at);
    return at;
  }

 private:
  size_t page_ = 0;
  uint8_t* map_ = nullptr;
};

// The rule itself, byte by byte: with fold, a-z of the data as A-Z (the pattern is folded).
bool plain_match_at(const std::string& hay, size_t at, const std::string& pattern, bool fold) {
  for (size_t j = 0; j < pattern.size(); ++j) {
    const auto c = static_cast<uint8_t>(hay[at + j]);
    if ((fold ? upper_letter(c) : c) != static_cast<uint8_t>(pattern[j])) return false;
  }
  return true;
}

int64_t plain_find(const std::string& hay, int64_t from, const std::string& pattern, bool fold) {
  for (int64_t i = from; i + static_cast<int64_t>(pattern.size()) <= static_cast<int64_t>(hay.size()); ++i)
    if (plain_match_at(hay, static_cast<size_t>(i), pattern, fold)) return i;
  return -1;
}

// Patterns whose filter bytes fall at the ends, inside, on repeated bytes, on 00h and on
// bytes that differ from a letter in the 20h bit only; each on a background made of the
// pattern's own bytes and their 20h neighbours, so that most positions pass some filter
// bytes and fail others. Occurrences stand at every position of short data (shorter than
// one vector, across the ends of one and two vectors) and at the very end.
TEST(PatternScannerTest, EveryPathFindsAndCountsAsTheRuleOnEdges) {
  struct Case {
    std::string pattern;
    bool fold;
  };
  const Case cases[] = {
      {"Q", false},           {"Q", true},          {"@", true},          {"ZQ", true},
      {"QZXJVKWQ", false},    {"QZXJVKWQ", true},   {"e e", false},       {"AAAA", true},
      {std::string("\0x\0", 3), false},             {"A\xC1" "B", true},  {"[`{", true},
      {"THE QUICK BROWN FOX!", true},               {"0123456789abcdefghi", false},
  };
  std::mt19937 rng(5);
  GuardedBytes guarded;
  for (const ScanPath path : {ScanPath::avx2, ScanPath::sse2, ScanPath::scalar}) {
    if (!scan_path_available(path)) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE("path " + std::to_string(static_cast<int>(path)) + " pattern " + c.pattern +
                   (c.fold ? " folded" : " exact"));
      const PatternScanner scanner(c.pattern, c.fold, path);
      std::string alphabet;
      for (const char ch : c.pattern) {
        alphabet += ch;
        alphabet += static_cast<char>(ch ^ 0x20);
      }
      const auto m = c.pattern.size();
      for (size_t n = m; n <= 140; ++n)
        for (size_t at = 0; at + m <= n; at += (n < 70 ? 1 : 7)) {
          std::string hay(n, ' ');
          for (char& ch : hay) ch = alphabet[rng() % alphabet.size()];
          std::string shown = c.pattern;
          if (c.fold)
            for (char& ch : shown)
              if (rng() % 2) ch = static_cast<char>(lower_letter(static_cast<uint8_t>(ch)));
          hay.replace(at, m, shown);
          const uint8_t* bytes = guarded.hold(hay);
          const auto size = static_cast<int64_t>(n);
          for (const int64_t from : {int64_t{0}, static_cast<int64_t>(at), static_cast<int64_t>(at) + 1}) {
            ASSERT_EQ(scanner.find(bytes, size, from), plain_find(hay, from, c.pattern, c.fold))
                << "size " << n << " at " << at << " from " << from;
          }
          int64_t expected = 0;
          for (int64_t i = plain_find(hay, 0, c.pattern, c.fold); i >= 0; i = plain_find(hay, i + 1, c.pattern, c.fold))
            ++expected;
          ASSERT_EQ(scanner.count(bytes, size, 0, size), expected) << "size " << n << " at " << at;
        }
    }
  }
}

}  // namespace
}  // namespace bl
