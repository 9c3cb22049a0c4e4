// 00h in the search and replacement strings is a byte like any other: searched, counted
// and replaced exactly, at the start, inside and at the end of a pattern, across block
// and window seams, with and without case, checked against a plain model.
#include <gtest/gtest.h>

#include <random>

#include "search/literal_walk.h"
#include "viewer/viewer_fixture.h"

namespace bl::test {
namespace {

// The plain model: every place in the whole file where the pattern stands.
std::vector<int64_t> occurrences(const std::string& data, const std::string& pattern, bool fold) {
  auto same = [fold](char a, char b) {
    auto up = [fold](char c) { return fold && c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return up(a) == up(b);
  };
  std::vector<int64_t> at;
  for (size_t i = 0; i + pattern.size() <= data.size(); ++i) {
    size_t j = 0;
    while (j < pattern.size() && same(data[i + j], pattern[j])) ++j;
    if (j == pattern.size()) at.push_back(static_cast<int64_t>(i));
  }
  return at;
}

struct ZeroByteTest : ViewerTest {
  // Random bytes, a third of them 00h, with the pattern planted at the block seams of the
  // search (stride 317 for three bytes) and of the count (318), at the start and the end
  // of the file and around the first window seam; ignoring case, each planted copy in a
  // random case.
  static std::string data_for(const std::string& pattern, bool fold, std::mt19937& rng) {
    std::string data(BlockWalk::kWindowBytes + 4000, '\0');
    for (char& c : data) c = rng() % 3 == 0 ? '\0' : static_cast<char>(rng());
    const auto m = static_cast<int64_t>(pattern.size());
    const auto size = static_cast<int64_t>(data.size());
    for (const int64_t at : {int64_t{0}, int64_t{315}, int64_t{319}, int64_t{633}, int64_t{637}, int64_t{951},
                             BlockWalk::kWindowBytes - 2, BlockWalk::kWindowBytes + 2, size - m}) {
      std::string copy = pattern;
      for (char& c : copy)
        if (fold && rng() % 2 != 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      data.replace(static_cast<size_t>(at), copy.size(), copy);
    }
    return data;
  }
  static std::string shown(std::string s) {
    std::replace(s.begin(), s.end(), '\0', ' ');
    return s;
  }
  void start(const std::string& data, const std::string& pattern, bool fold) {
    open(data);
    settings.search_string = pattern;
    settings.case_sensitive = fold ? 0 : 1;
    open_page_window();
  }
  // Every match of successive forward searches, up to the "not found".
  std::vector<int64_t> all_searched() {
    std::vector<int64_t> found;
    for (;;) {
      keys().push_char(' ');
      if (!viewer.engine.search_forward()) break;
      found.push_back(viewer.search.last_found);
    }
    return found;
  }
};

TEST_F(ZeroByteTest, PatternsWithZeroBytesAreSearchedCountedAndReplacedExactly) {
  struct Case {
    std::string pattern;
    bool replace;  // patterns that cannot overlap themselves, so the replacement is plain
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"\0ab"s, true}, {"a\0b"s, true}, {"ab\0"s, true}, {"\0\0"s, false},
      {"\0qrstuvwxyz\0abcdefg\0"s, false}, {"\xFF\0\x01"s, true},
  };
  const std::string with = "Z\0Z"s;  // forms no pattern with whatever stands around it
  std::mt19937 rng(21);
  for (const Case& c : cases) {
    for (const bool fold : {false, true}) {
      SCOPED_TRACE(::testing::PrintToString(c.pattern) + (fold ? " ignoring case" : " with case"));
      const std::string data = data_for(c.pattern, fold, rng);
      const std::vector<int64_t> model = occurrences(data, c.pattern, fold);
      ASSERT_GE(model.size(), 5u) << "the planted copies (longer patterns overlap some)";

      start(data, c.pattern, fold);
      EXPECT_EQ(all_searched(), model);

      messages.clear();
      keys().push_char(' ');
      viewer.counter.count_occurrences();
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], " String \"" + shown(c.pattern) + "\" occurs " + std::to_string(model.size()) + " times~");
      if (!c.replace) continue;

      settings.replace_string = with.substr(0, c.pattern.size());
      std::string expected = data;
      for (const int64_t at : model) expected.replace(static_cast<size_t>(at), settings.replace_string.size(), settings.replace_string);
      messages.clear();
      viewer.dialog.replace_form = true;
      keys().push_char(' ');
      viewer.counter.replace_all();
      viewer.dialog.replace_form = false;
      ui.platform.dos.at_key_wait();
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], " Search and Replace Done - " + std::to_string(model.size()) + " changes~");
      EXPECT_TRUE(contents() == expected) << "the file holds exactly the replaced bytes";
      ui.windows.menu_window(window_op::kClose, window.desc, window.title, window.items);
    }
  }
}

// The bytes asked for, not fewer: 02 00 3E 00 is not found where the file holds 02 3E.
TEST_F(ZeroByteTest, ASearchStringWithZeroBytesIsNotFoundWhereOnlyTheOtherBytesStand) {
  using namespace std::string_literals;
  start("..\x02\x3E..\x02\x00\x3E\x00"s, "\x02\x00\x3E\x00"s, false);
  keys().push_char(' ');
  ASSERT_TRUE(viewer.engine.search_forward());
  EXPECT_EQ(viewer.search.last_found, 6);
}

}  // namespace
}  // namespace bl::test
