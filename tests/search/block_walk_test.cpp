#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "screen/window_op.h"
#include "search/literal_walk.h"
#include "viewer/viewer_fixture.h"

namespace bl::test {
namespace {

// The fast walk against the literal 320-byte block walk on files built to break it:
// occurrences on every seam, lengths that are multiples of the stride, blocks that hold
// every byte value (no stand-in for 00h), letters next to their 80h-FFh neighbours, and
// replacements that make new occurrences for the blocks further on. Every check runs on
// each scanning path the machine has.
struct BlockWalkTest : ViewerTest {
  struct Case {
    std::string data, pattern, replacement;
    bool fold = false;
    bool replace_form = false;
    std::string describe() const {
      std::ostringstream s;
      s << "size " << data.size() << " pattern";
      for (unsigned char c : pattern) s << ' ' << std::hex << int(c);
      s << " replacement";
      for (unsigned char c : replacement) s << ' ' << std::hex << int(c);
      s << (fold ? " folded" : " exact") << (replace_form ? " replace form" : "");
      return s.str();
    }
  };

  void begin(const Case& c) {
    open(c.data);
    settings.search_string = c.pattern;
    settings.replace_string = c.replacement;
    settings.case_sensitive = c.fold ? 0 : 1;
    viewer.dialog.replace_form = c.replace_form;
    messages.clear();
  }
  // On each scanning path, with the usual growing windows and with windows of three
  // blocks (a seam every few blocks, and a write-back of each window's changes before
  // the next), the file seen in place. every_way: the small windows also with the file
  // read, and seen in views whose pages faulted halfway (each window read again).
  void check(const Case& c, int max_searches = 400, bool every_way = false) {
    enum class Seen { in_place, read, in_faulted_views };
    on_each_scan_path(viewer.engine, [&] {
      for (const int64_t window : {BlockWalk::kWindowBytes, int64_t{1024}})
        for (const Seen seen : {Seen::in_place, Seen::read, Seen::in_faulted_views}) {
          if ((window != 1024 || !every_way) && seen != Seen::in_place) continue;
          SCOPED_TRACE("window " + std::to_string(window) + ", file seen " + std::to_string(static_cast<int>(seen)));
          viewer.engine.walk_window_bytes = window;
          viewer.engine.walk_window_largest = window == 1024 ? window : BlockWalk::kLargestWindowBytes;
          viewer.engine.replace_window_bytes = window == 1024 ? window : BlockWalk::kReplaceWindowBytes;
          faulty.refuse_views = seen == Seen::read;
          faulty.cut_views = seen == Seen::in_faulted_views;
          check_on_path(c, max_searches);
        }
    });
    faulty.refuse_views = faulty.cut_views = false;
  }

  // Every forward search from the start, then the count, then the replacement.
  void check_on_path(const Case& c, int max_searches) {
    SCOPED_TRACE(c.describe());
    LiteralWalk oracle{c.data, c.pattern, c.replacement, c.fold, c.replace_form};
    begin(c);
    open_page_window();
    int64_t start = 0;
    for (int i = 0; i < max_searches; ++i) {
      const int64_t expected = oracle.search(start);
      if (expected < 0) keys().push_char(' ');
      const size_t before = messages.size();
      viewer.engine.search_forward();
      ASSERT_EQ(messages.size() - before, expected < 0 ? 1u : 0u) << "search " << i << " from " << start;
      if (expected < 0) {
        ASSERT_EQ(messages.back().rfind(" String \"", 0), 0u);
        break;
      }
      ASSERT_EQ(viewer.search.last_found, expected) << "search " << i << " from " << start;
      start = expected + 1;
    }
    ui.windows.menu_window(window_op::kClose, window.desc, window.title, window.items);

    const int64_t occurrences = oracle.count_or_replace(false);
    keys().push_char(' ');
    messages.clear();
    viewer.counter.count_occurrences();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.back(), " String \"" + c.pattern + "\" occurs " + std::to_string(occurrences) + " times~");

    const int64_t changes = oracle.count_or_replace(true);
    keys().push_char(' ');
    messages.clear();
    viewer.counter.replace_all();
    ui.platform.dos.at_key_wait();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.back(), " Search and Replace Done - " + std::to_string(changes) + " changes~");
    EXPECT_TRUE(contents() == oracle.data) << "replaced contents differ";
    viewer.dialog.replace_form = false;
  }
};

// Every byte value 1..253 once, shuffled: a block that holds it has no stand-in for 00h.
std::string every_value(std::mt19937& rng) {
  std::string s;
  for (int v = 1; v <= 253; ++v) s += static_cast<char>(v);
  std::shuffle(s.begin(), s.end(), rng);
  return s;
}

TEST_F(BlockWalkTest, OccurrencesOnEverySeamOfTheSearchAndCountStrides) {
  for (int m : {1, 2, 19, 20}) {
    const std::string pattern = std::string(static_cast<size_t>(m - 1), 'p') + "q";
    for (int stride : {320 - m, 321 - m}) {
      // One occurrence starting at each offset around the second seam, one file each,
      // with the file ending exactly on a seam.
      for (int shift = -m - 1; shift <= 1; ++shift) {
        std::string data(static_cast<size_t>(3 * stride), '.');
        data.replace(static_cast<size_t>(stride + shift + stride), pattern.size(), pattern);
        check({data, pattern, std::string(static_cast<size_t>(m), 'r')});
      }
    }
  }
}

TEST_F(BlockWalkTest, LengthsThatAreMultiplesOfTheStride) {
  for (int m : {1, 3, 20}) {
    const std::string pattern(static_cast<size_t>(m), 'z');
    for (int stride : {320 - m, 321 - m})
      for (int blocks : {1, 2, 5})
        for (int extra : {-1, 0, 1}) {
          const size_t n = static_cast<size_t>(blocks * stride + extra);
          std::string data(n, 'z');  // occurrences everywhere, the last one at the very end
          check({data, pattern, std::string(static_cast<size_t>(m), 'y')}, 40);
        }
  }
}

TEST_F(BlockWalkTest, BlocksWithoutAStandInForZero) {
  std::mt19937 rng(21);
  for (int round = 0; round < 12; ++round) {
    std::string data;
    while (data.size() < 4000) {
      switch (rng() % 4) {
        case 0: data += every_value(rng); break;
        case 1: data += std::string(1 + rng() % 40, '\0'); break;
        case 2: data += "\xFE\xFF" "ab"; break;
        default: data += static_cast<char>("abAB\0\xFE"[rng() % 6]); break;
      }
    }
    const std::string patterns[] = {"ab", "\xFE", "\xFE\xFF", "b", std::string(20, 'a')};
    const std::string& p = patterns[round % 5];
    check({data, p, std::string(p.size(), (round & 1) ? '\x01' : 'B'), (round & 2) != 0, (round & 4) != 0}, 400, true);
  }
}

TEST_F(BlockWalkTest, PatternBytesLeaveFewerValuesForTheStandIn) {
  // The block holds every value but those of the pattern (and of the replacement while
  // the replace form is open): still no stand-in.
  std::mt19937 rng(5);
  for (bool replace_form : {false, true}) {
    std::string values;
    for (int v = 1; v <= 253; ++v)
      if (v != 'k' && v != 'l' && !(replace_form && v == 0x90)) values += static_cast<char>(v);
    std::string data;
    for (int i = 0; i < 8; ++i) {
      std::shuffle(values.begin(), values.end(), rng);
      data += values + std::string(rng() % 30, '\0') + "kl" + std::string(rng() % 30, 'x');
    }
    check({data, "kl", "\x90\x90", false, replace_form});
  }
}

TEST_F(BlockWalkTest, FoldingTouchesOnlyTheLettersAToZ) {
  // Bytes that differ from a letter by 20h only in the upper half, and their neighbours.
  const std::string alphabet = std::string("aAbB`@{[\xE1\xC1\xE2\xC2\x81\xA1", 14) + std::string(1, '\0');
  std::mt19937 rng(9);
  for (int round = 0; round < 40; ++round) {
    std::string data(1500 + rng() % 1500, ' ');
    for (char& ch : data) ch = alphabet[rng() % alphabet.size()];
    const size_t m = 1 + rng() % 4;
    std::string pattern = data.substr(rng() % (data.size() - m), m);
    for (char& ch : pattern)
      if (ch == 0) ch = 'a';
    std::string replacement(m, ' ');
    for (char& ch : replacement) ch = alphabet[rng() % (alphabet.size() - 1)];
    check({data, pattern, replacement, round % 2 == 0, round % 3 == 0}, 200);
  }
}

TEST_F(BlockWalkTest, ReplacementsThatMakeOccurrencesFurtherOn) {
  // "ab" -> "ba" and "aab" -> "aaa" feed the overlap of the next block with new
  // occurrences; random data over a two-letter alphabet puts them on every seam.
  std::mt19937 rng(13);
  const std::pair<std::string, std::string> cases[] = {
      {"ab", "ba"}, {"aab", "aaa"}, {"ba", "aa"}, {"a", "b"}, {"abababababababababab", "aaaaaaaaaaaaaaaaaaab"}};
  for (const auto& [pattern, replacement] : cases)
    for (int round = 0; round < 4; ++round) {
      std::string data(3000 + rng() % 2000, 'a');
      for (char& ch : data) ch = (rng() % 2) ? 'a' : 'b';
      check({data, pattern, replacement, round % 2 == 1, true}, 50);
    }
}

TEST_F(BlockWalkTest, MatchesAroundTheWindowSeams) {
  // The walk reads windows of many blocks at a time; occurrences just before, across and
  // just behind the first block of the second and third window, and a bad block there.
  std::mt19937 rng(17);
  for (int m : {1, 7, 20}) {
    const std::string pattern = std::string(static_cast<size_t>(m - 1), 'w') + "W";
    std::string data(4 * BlockWalk::kWindowBytes, '.');
    for (int window = 1; window <= 2; ++window)
      for (int stride : {320 - m, 321 - m}) {
        // The windows grow: the seam is behind the blocks of all windows before it.
        int64_t blocks = 0;
        for (int w = 0; w < window; ++w)
          blocks += (BlockWalk::window_bytes_at(BlockWalk::kWindowBytes, BlockWalk::kLargestWindowBytes, w) - 320) /
                        stride + 1;
        const int64_t seam = blocks * stride;
        for (int64_t at : {seam - m - 1, seam - m + 1, seam - 1, seam + 3})
          data.replace(static_cast<size_t>(at), pattern.size(), pattern);
        if (m == 7 && window == 2) data.replace(static_cast<size_t>(seam + 40), 253, every_value(rng));
      }
    check({data, pattern, std::string(static_cast<size_t>(m), 'v')}, 60, true);
  }
}

}  // namespace
}  // namespace bl::test
