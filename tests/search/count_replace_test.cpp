#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "search/literal_walk.h"
#include "viewer/viewer_fixture.h"

namespace bl::test {
namespace {

struct CountReplaceTest : ViewerTest {
  CountReplace& counter = viewer.counter;
  void start(const std::string& data, const std::string& pattern, const std::string& with = "") {
    open(data);
    settings.search_string = pattern;
    settings.replace_string = with;
    open_page_window();
    file.set_page_offset(640 < data.size() ? 640 : 0);
    viewer.page.draw_page();
  }
  // Replace runs from the dialog's replace form, which is open meanwhile.
  void replace() {
    viewer.dialog.replace_form = true;
    keys().push_char(' ');
    counter.replace_all();
    viewer.dialog.replace_form = false;
    ui.platform.dos.at_key_wait();  // what the next key wait does: the file is written out
  }
  void count() {
    keys().push_char(' ');
    counter.count_occurrences();
  }
};

TEST_F(CountReplaceTest, CountsOverlapsAndEveryByte) {
  struct Case {
    std::string data, pattern;
    int64_t expected;
  } cases[] = {{"aaaa", "aa", 3},
               {std::string(1000, 'q'), "q", 1000},
               {std::string(1000, 'q'), "qq", 999},
               {"abc ABC aBc", "abc", 3},
               {"nothing here", "xyz", 0}};
  for (const Case& c : cases) {
    start(c.data, c.pattern);
    count();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), " String \"" + c.pattern + "\" occurs " + std::to_string(c.expected) + " times~")
        << c.pattern;
    EXPECT_EQ(file.page_offset(), 0);
    EXPECT_EQ(viewer.page.shown_offset(), kNoPage);
  }
}

// A file opened read-only is counted as any other; replacing says so and writes nothing.
TEST_F(CountReplaceTest, ReadOnlyFileIsCountedButNotReplaced) {
  start("abc abc abc", "abc", "xyz");
  make_read_only();
  count();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), " String \"abc\" occurs 3 times~");
  replace();
  EXPECT_EQ(messages.back(), " File is read-only.~");
  EXPECT_EQ(contents(), "abc abc abc");
}

TEST_F(CountReplaceTest, ReplacementsAndTheirMessage) {
  struct Case {
    std::string data, pattern, with;
    int16_t case_sensitive;
    std::string result;
    int64_t changes;
  } cases[] = {{"aaa", "aa", "bc", 1, "bbc", 2},
               {"abc ABC aBC", "abc", "xyz", 0, "xyz xyz xyz", 3},
               {"abc ABC aBC", "abc", "xyz", 1, "xyz ABC aBC", 1},
               {std::string("a\0b\0a", 5), "a", "Z", 1, std::string("Z\0b\0Z", 5), 2}};
  for (const Case& c : cases) {
    start(c.data, c.pattern, c.with);
    settings.case_sensitive = c.case_sensitive;
    replace();
    EXPECT_EQ(contents(), c.result) << c.data;
    EXPECT_EQ(messages.back(), " Search and Replace Done - " + std::to_string(c.changes) + " changes~");
    EXPECT_EQ(file.page_offset(), 0);
  }
}

TEST_F(CountReplaceTest, AWriteThatFailsMidwayLeavesTheFileAsItWasAndSaysSo) {
  std::string data(20000, '.');
  for (size_t at : {100, 5000, 10000, 15000}) data.replace(at, 2, "aa");
  start(data, "aa", "bb");
  viewer.engine.replace_window_bytes = 1024;  // each match in a window of its own, one write each
  faulty.fail(FaultyDos::Op::write, 2, EIO);
  replace();
  EXPECT_GE(faulty.failures(), 1);
  EXPECT_TRUE(contents() == data) << "the runs written before the failure are taken back";
  EXPECT_EQ(messages.back(), " Search and Replace was not made: write fault.~");
}

// Scattered occurrences in a file of many windows, overlapping ones and ones across the
// seams of blocks and windows among them: the journal keeps little more than the replaced
// bytes, undo brings back every byte, and a write that fails in the middle of writing the
// file out leaves it as it was.
TEST_F(CountReplaceTest, SparseReplaceJournalsLittleAndIsUndoneExactly) {
  std::mt19937 rng(5);
  std::string data(600'000, '.');
  for (char& c : data) c = static_cast<char>('c' + rng() % 20);
  const int64_t stride = 320 - 4 + 1;
  for (size_t at = 100; at + 6 < data.size(); at += 1500 + rng() % 1500) data.replace(at, 6, "ababab");
  for (int64_t seam = stride; seam + 4 < static_cast<int64_t>(data.size()); seam += 37 * stride)
    data.replace(static_cast<size_t>(seam - 2 - seam % 3), 4, "abab");
  const auto journal_bytes = [&] {
    uintmax_t total = 0;
    for (const auto& e : std::filesystem::directory_iterator(tp->state_dir->path()))
      if (e.is_regular_file()) total += e.file_size();
    return total;
  };
  LiteralWalk oracle{data, "abab", "xyzw", false, true};
  const int64_t changes = oracle.count_or_replace(true);
  ASSERT_GT(changes, 300);
  for (const int64_t window : {BlockWalk::kWindowBytes, int64_t{4096}})
    for (const bool faulting : {false, true}) {
      // The write of the run of the middle window.
      const int fault_at = faulting ? std::max(2, static_cast<int>(static_cast<int64_t>(data.size()) / window / 2)) : 0;
      SCOPED_TRACE("window " + std::to_string(window) + ", fault at write " + std::to_string(fault_at));
      start(data, "abab", "xyzw");
      settings.case_sensitive = 1;
      viewer.engine.replace_window_bytes = window;
      messages.clear();
      if (fault_at > 0) faulty.fail(FaultyDos::Op::write, fault_at, EIO);
      const int failures = faulty.failures();
      replace();
      faulty.clear();
      if (fault_at > 0) {
        EXPECT_EQ(faulty.failures(), failures + 1);
        EXPECT_TRUE(contents() == data) << "taken back whole";
        EXPECT_EQ(messages.back(), " Search and Replace was not made: write fault.~");
        continue;
      }
      EXPECT_EQ(messages.back(), " Search and Replace Done - " + std::to_string(changes) + " changes~");
      EXPECT_TRUE(contents() == oracle.data);
      EXPECT_LT(journal_bytes(), data.size() / 20);
      std::string message;
      ASSERT_TRUE(file.undo(message)) << message;
      EXPECT_TRUE(contents() == data) << "undone exactly";
    }
}

TEST_F(CountReplaceTest, NoOccurrenceWritesNothing) {
  start(std::string(5000, 'x'), "yy", "zz");
  const auto stamp = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  std::filesystem::last_write_time(host(), stamp);
  replace();
  EXPECT_EQ(messages.back(), " Search and Replace Done - 0 changes~");
  EXPECT_EQ(std::filesystem::last_write_time(host()), stamp);
  EXPECT_EQ(contents(), std::string(5000, 'x'));
}

TEST_F(CountReplaceTest, PageAtZeroAfterwards) {
  std::string data(2000, '.');
  data.replace(1500, 2, "ab");
  start(data, "ab", "AB");
  replace();
  viewer.page.draw_page();
  EXPECT_EQ(line(0).substr(0, 8), "      0 ");
}

TEST_F(CountReplaceTest, EmptySearchStringOpensTheDialog) {
  start("abc", "");
  press(scan::F10);
  counter.count_occurrences();
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(viewer.dialog.desc.is_open());
}

TEST_F(CountReplaceTest, ManySeamsInALargeFileMatchAnIndependentCount) {
  // About 3 MB: many windows of the walk, and occurrences on every kind of seam.
  std::mt19937 rng(11);
  std::string data;
  while (data.size() < 3'000'000) {
    const auto r = rng() % 3;
    if (r == 0) data += "xyxyx";
    else if (r == 1) data += static_cast<char>('x' + rng() % 3);
    else data += static_cast<char>(rng());
  }
  for (const std::string pattern : {"xyx", "x", "yxyxy", "XYX"}) {
    int64_t expected = 0;
    for (size_t i = 0; i + pattern.size() <= data.size(); ++i)
      expected += data.compare(i, pattern.size(), pattern) == 0 ? 1 : 0;
    start(data, pattern);
    settings.case_sensitive = 1;
    count();
    EXPECT_EQ(messages.back(), " String \"" + pattern + "\" occurs " + std::to_string(expected) + " times~");
  }
}

TEST_F(CountReplaceTest, AgreesWithTheLiteralWalk) {
  // Random data with runs of the pattern, zeros, and blocks that leave no stand-in for
  // 00h (searched whole all the same).
  std::mt19937 rng(3);
  std::string data;
  while (data.size() < 600'000) {
    switch (rng() % 5) {
      case 0: for (int i = 0; i < 256; ++i) data += static_cast<char>(rng()); break;
      case 1: data += std::string(rng() % 300, '\0'); break;
      case 2: for (int i = 0; i < 40; ++i) data += (rng() % 2) ? "aAb" : "ab"; break;
      case 3: {
        for (int v = 1; v <= 253; ++v) data += static_cast<char>(v);
        data += '\0';
        data += "abab";
        break;
      }
      default: data += "ba"; break;
    }
  }
  on_each_scan_path(viewer.engine, [&] {
  for (bool fold : {false, true}) {
    LiteralWalk oracle{data, "ab", "Ab", fold, true};
    const int64_t occurrences = oracle.count_or_replace(false);
    const int64_t changes = oracle.count_or_replace(true);

    start(data, "ab", "Ab");
    settings.case_sensitive = fold ? 0 : 1;
    viewer.dialog.replace_form = true;  // the replacement takes part in the stand-in choice
    count();
    EXPECT_EQ(messages, std::vector<std::string>{" String \"ab\" occurs " + std::to_string(occurrences) + " times~"});
    messages.clear();

    replace();
    EXPECT_EQ(messages, std::vector<std::string>{" Search and Replace Done - " + std::to_string(changes) + " changes~"});
    EXPECT_TRUE(contents() == oracle.data) << (fold ? "folded" : "exact");
    messages.clear();
  }
  });
}

TEST_F(CountReplaceTest, BlockHoldingEveryByteValueIsCountedWhole) {
  // 320 bytes holding all 256 values (no stand-in for 00h) with "#\x80#" put in three
  // times, once just behind the block's first 00h; counted against a plain count.
  std::string data;
  for (int v = 0; v < 256; ++v) data += static_cast<char>(v);
  std::mt19937 rng(4);
  std::shuffle(data.begin(), data.end(), rng);
  const std::string pattern = "#\x80#";
  data.insert(data.find('\0') + 1, pattern);
  data.insert(40, pattern);
  data.insert(200, pattern);
  data.resize(320, '.');
  int64_t expected = 0;
  for (size_t i = 0; i + pattern.size() <= data.size(); ++i) expected += data.compare(i, pattern.size(), pattern) == 0;
  ASSERT_GE(expected, 3);
  on_each_scan_path(viewer.engine, [&] {
    for (const int fold : {0, 1}) {
      start(data, pattern);
      settings.case_sensitive = fold ? 0 : 1;
      count();
      EXPECT_EQ(messages, std::vector<std::string>{" String \"#\x80#\" occurs " + std::to_string(expected) + " times~"});
      messages.clear();
    }
  });
}

}  // namespace
}  // namespace bl::test
