/*
 * Drives the search engine through the viewer fixture and checks the match offset, the page shown,
 * the highlighted cells, the messages and the history of found offsets. start() opens the data,
 * sets the pattern and draws the page; a search reads the settings and leaves its result in
 * viewer.search, where the next one goes on. The order of searches within a test therefore
 * matters, and setting last_found to -1 breaks the chain. A search that ends in a message waits
 * for a key, so that key is queued before the call. Two larger tests compare the engine with
 * literal models step by step.
 */
#include <gtest/gtest.h>

#include <random>

#include "screen/window_op.h"
#include "search/literal_walk.h"
#include "viewer/viewer_fixture.h"

namespace bl::test {
namespace {

struct SearchTest : ViewerTest {
  SearchEngine& engine = viewer.engine;
  void start(const std::string& data, const std::string& pattern) {
    open(data);
    settings.search_string = pattern;
    open_page_window();
    viewer.page.draw_page();
  }
  // The offset must lie on the loaded page, or the cell computed is not its own. A page row holds
  // 16 bytes, each taking three columns from column 12, and the first row is screen row 4. With
  // the page loaded at 304, offset 315 is p = 11: column 12 + 33 = 45, row 4.
  uint8_t hex_attr(int64_t offset) const {
    const int64_t p = offset - file.loaded_offset();
    return attr_at(ui.video, 12 + 3 * static_cast<int>(p % 16), 4 + static_cast<int>(p / 16));
  }
  // Same row as in hex_attr, but one column per byte from column 61: p = 11 gives column 72.
  uint8_t char_attr(int64_t offset) const {
    const int64_t p = offset - file.loaded_offset();
    return attr_at(ui.video, 61 + static_cast<int>(p % 16), 4 + static_cast<int>(p / 16));
  }
  uint8_t bar() const { return static_cast<uint8_t>(window.desc.bar_attr); }
};

// The match covers 315 to 324, while the page at 0 ends at 319. The new page starts at the 16-byte
// row that holds the match: 315 / 16 = 19, and 19 * 16 = 304.
TEST_F(SearchTest, MatchAcrossTheFirstBlockSeamIsFoundAndShown) {
  std::string data(1000, '.');
  data.replace(315, 10, "0123456789");
  start(data, "0123456789");
  engine.search_forward();
  EXPECT_EQ(viewer.search.last_found, 315);
  EXPECT_EQ(file.page_offset(), 304);  // the match did not fit the page at 0
  EXPECT_EQ(file.loaded_offset(), 304);
  for (int64_t k = 0; k < 10; ++k) {
    EXPECT_EQ(hex_attr(315 + k), bar()) << k;
    EXPECT_EQ(char_attr(315 + k), bar()) << k;
  }
  // The bytes on both sides of the match must keep their normal colour, so a highlight one byte
  // too long or too early fails here.
  EXPECT_NE(hex_attr(314), bar());
  EXPECT_NE(hex_attr(325), bar());
  EXPECT_EQ(row_text(ui.video, 24, 55, 58), "315 ");
  EXPECT_EQ(viewer.search.found_count, 1);
  EXPECT_EQ(viewer.search.found_history[0], 315);
}

// The three spellings stand at 2, 7 and 12, and each search goes on behind the match before it.
// The high bytes differ from the second pattern by 20h, just as a small letter differs from its
// capital, so folding applied to all bytes would find them.
TEST_F(SearchTest, CaseInsensitiveLettersOnly) {
  start("..ABC..Abc..aBc..\xE1\xE2\xE3..", "abc");
  const int64_t expected[] = {2, 7, 12};
  for (int64_t at : expected) {
    engine.search_forward();
    EXPECT_EQ(viewer.search.last_found, at);
  }
  // Bytes 80h-FFh are compared unchanged: E1h is not C1h.
  settings.search_string = "\xC1\xC2";
  viewer.search.last_found = -1;
  keys().push_char(' ');
  engine.search_forward();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], " String \"\xC1\xC2\" not found!~");
  settings.case_sensitive = 1;
  settings.search_string = "Abc";
  viewer.search.last_found = -1;
  // With last_found at -1 this flag makes the search begin at offset 0; when it is false the
  // search begins at 1. Now that case counts, ABC at 2 is passed over and Abc at 7 is the first
  // match.
  viewer.search.search_restart = true;
  engine.search_forward();
  EXPECT_EQ(viewer.search.last_found, 7);
}

// The 1500 zero bytes before the Z and the 499 behind it must not match. The second search runs to
// the end of the file, reports once and leaves the last match where it was.
TEST_F(SearchTest, ZeroBytesNeverMatch) {
  std::string data(2000, '\0');
  data[1500] = 'Z';
  start(data, "Z");
  engine.search_forward();
  EXPECT_EQ(viewer.search.last_found, 1500);
  keys().push_char(' ');
  engine.search_forward();
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(viewer.search.last_found, 1500);
}

// A match at offset 0 is found only by the first search after opening. The dialog sets last_found
// to -1 but leaves the restart flag false, so the next search starts at 1 and finds the second
// "ab" at 2.
TEST_F(SearchTest, FirstSearchAtZeroAndAfterTheDialogFromOne) {
  start("abab", "ab");
  engine.search_forward();
  EXPECT_EQ(viewer.search.last_found, 0);
  EXPECT_FALSE(viewer.search.search_restart);
  press(scan::F10);
  viewer.dialog.search_dialog(2);
  EXPECT_EQ(viewer.search.last_found, -1);
  engine.search_forward();
  EXPECT_EQ(viewer.search.last_found, 2);
}

TEST_F(SearchTest, NotFoundFromTheLastMatchKeepsPageAndHighlight) {
  std::string data(3000, '-');
  data.replace(2000, 3, "end");
  start(data, "end");
  engine.search_forward();
  ASSERT_EQ(viewer.search.last_found, 2000);
  // A copy of the whole screen, taken before the failing search. The message box opens and closes
  // in between, so the comparison also shows that it puts back what it covered.
  const VideoMemory before = ui.video;
  const int64_t loaded = file.loaded_offset();
  const auto page = file.page();
  keys().push_char(' ');
  engine.search_forward();
  EXPECT_EQ(messages, std::vector<std::string>{" String \"end\" not found!~"});
  EXPECT_EQ(viewer.search.last_found, 2000);
  EXPECT_EQ(file.loaded_offset(), loaded);
  EXPECT_EQ(file.page(), page);
  EXPECT_EQ(changed_outside_clock(before, ui.video), 0);
  EXPECT_EQ(viewer.search.found_count, 1);
}

// The three forward searches fill the history that the backward steps then walk down: 90, 50, 10.
// The step before 10 has nothing left and needs the queued key for its message.
TEST_F(SearchTest, BackwardStepsAndTheirEnd) {
  std::string data(1000, '.');
  for (int at : {10, 50, 90}) data.replace(at, 2, "hi");
  start(data, "hi");
  for (int i = 0; i < 3; ++i) engine.search_forward();
  EXPECT_EQ(viewer.search.last_found, 90);
  engine.search_backward();
  EXPECT_EQ(viewer.search.last_found, 50);
  EXPECT_EQ(hex_attr(50), bar());
  // 50 and 90 are on the same page, so the old highlight has to be taken off; no page change would
  // wipe it.
  EXPECT_NE(hex_attr(90), bar());
  engine.search_backward();
  EXPECT_EQ(viewer.search.last_found, 10);
  keys().push_char(' ');
  engine.search_backward();
  EXPECT_EQ(messages, std::vector<std::string>{" String \"hi\" not found!~"});
  // A forward search after the steps goes on from the match shown.
  engine.search_forward();
  EXPECT_EQ(viewer.search.last_found, 50);
}

// With no last match the history is gathered by forward searches. It reaches 400, which is beyond
// the page at 0 (0 to 319), and the match before that one is shown.
TEST_F(SearchTest, BackwardWithoutHistoryCollectsThePage) {
  std::string data(1000, '.');
  for (int at : {10, 50, 400}) data.replace(at, 2, "hi");
  start(data, "hi");
  viewer.search.last_found = -1;
  engine.search_backward();
  EXPECT_EQ(viewer.search.last_found, 50);  // the last but one of 10, 50, 400
  EXPECT_TRUE(messages.empty());
}

TEST_F(SearchTest, BackwardRebuildThatRunsOutShowsAMatchWithoutAMessage) {
  std::string data(1000, '.');
  for (int at : {10, 50}) data.replace(at, 2, "hi");
  start(data, "hi");
  viewer.search.last_found = -1;
  EXPECT_TRUE(engine.search_backward());
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(viewer.search.last_found, 10);  // 50 was the last one collected; the one before it is shown

  start(std::string(1000, '.'), "hi");
  viewer.search.last_found = -1;
  keys().push_char(' ');
  EXPECT_FALSE(engine.search_backward());
  EXPECT_EQ(messages.size(), 1u);  // one message, not two
}

TEST_F(SearchTest, BackwardFromTheEndShowsTheMatchAloneAndThenTheOneBefore) {
  std::string data(3100, '.');
  for (int at : {0, 100, 1000, 2000, 3000}) data.replace(at, 5, "GLIBC");
  start(data, "GLIBC");
  viewer.search.last_found = -1;  // as the search dialog leaves it
  viewer.search.search_restart = false;
  // Integer division rounds down to a page start: 3100 / 320 = 9, so the page begins at 2880. The
  // match at 3000 is on it, and the one before, 2000, is the result. That is shown 304 bytes below
  // the page start 1696, on the last of the 20 rows.
  file.set_page_offset(3100 / 320 * 320);  // End
  ASSERT_TRUE(engine.search_backward());
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(viewer.search.last_found, 2000);
  EXPECT_EQ(file.loaded_offset(), 1696);  // in the lower part of the page
  EXPECT_EQ(hex_attr(2000), bar());
  EXPECT_EQ(char_attr(2004), bar());
  EXPECT_EQ(row_text(ui.video, 24, 55, 59), "2000 ");
  ASSERT_TRUE(engine.search_backward());
  EXPECT_EQ(viewer.search.last_found, 1000);
  EXPECT_EQ(hex_attr(1000), bar());
  EXPECT_TRUE(messages.empty());
}

// Backward searches from every page position against the searches done step by step,
// from a freshly opened file, from the state the dialog leaves and after forward
// searches; with windows small enough to put many seams into the file, and histories
// that wrap.
TEST_F(SearchTest, BackwardAgreesWithTheLiteralSearches) {
  struct Case {
    std::string data, pattern;
    bool fold = false;
  };
  std::vector<Case> cases;
  {
    std::string glibc(3100, '.');
    for (int at : {0, 100, 1000, 2000, 3000}) glibc.replace(at, 5, "GLIBC");
    cases.push_back({glibc, "GLIBC"});
    std::string dense;
    for (int i = 0; i < 450; ++i) dense += "x.";  // 450 matches: the history wraps twice
    cases.push_back({dense, "x"});
    // The runs of "a" are broken by "b" at uneven distances (7, 51, 95 and so on), and "aa"
    // overlaps itself: a run of n letters holds n - 1 matches, so a search that skipped the whole
    // pattern length would miss some.
    std::string runs(2600, 'a');
    for (size_t at = 7; at < runs.size(); at += 37 + at % 11) runs[at] = 'b';
    cases.push_back({runs, "aa"});
    // The fixed seed gives the same data on every run, so a failing page and step can be repeated.
    std::mt19937 rng(3);
    std::string mixed(2500, '\0');
    for (char& c : mixed) c = "aAbB\0."[rng() % 6];
    cases.push_back({mixed, "aB", true});
    std::string seams(3000, '-');
    // The copies stand at 300, 611, 922 and on to 2788. As 311 is no multiple of 16, they start at
    // different columns of the page rows, 12 for the first and 3 for the second.
    for (size_t at = 300; at + 10 < seams.size(); at += 311) seams.replace(at, 10, "0123456789");
    cases.push_back({seams, "0123456789"});
  }
  engine.walk_window_bytes = 1024;  // a window every three blocks
  SearchState& state = viewer.search;
  for (const Case& c : cases) {
    SCOPED_TRACE("pattern " + c.pattern);
    settings.case_sensitive = c.fold ? 0 : 1;
    start(c.data, c.pattern);
    const auto size = static_cast<int64_t>(c.data.size());
    for (int from = 0; from < 3; ++from)
      for (int64_t page = 0; page <= size; page += 16) {
        SCOPED_TRACE("from state " + std::to_string(from) + ", page " + std::to_string(page));
        LiteralSearch model{{c.data, c.pattern, "", c.fold}};
        reopen();
        if (from == 1) {  // as the dialog leaves it
          state.last_found = model.last_found = -1;
          state.search_restart = model.restart = false;
        }
        // The engine searches only after the model has found a match, so no message opens here
        // without a key to answer it.
        if (from == 2)
          for (int i = 0; i < 3 && model.forward(true); ++i) engine.search_forward();
        // Engine and model must enter the backward steps with the same flag and the same page; the
        // page is set last because the forward searches above move it.
        engine.stepped_back = model.stepped_back;
        model.page_offset = page;
        file.set_page_offset(page);
        for (int step = 0; step < 3; ++step) {
          const int before = model.messages;
          const bool expected = model.backward();
          // One key for each message the model gave. Too few would leave a box without an answer,
          // and spare ones would be read by a later step.
          for (int k = before; k < model.messages; ++k) keys().push_char(' ');
          const size_t shown = messages.size();
          ASSERT_EQ(engine.search_backward(), expected) << "step " << step;
          ASSERT_EQ(messages.size() - shown, static_cast<size_t>(model.messages - before)) << "step " << step;
          ASSERT_EQ(state.last_found, model.last_found) << "step " << step;
          ASSERT_EQ(file.page_offset(), model.page_offset) << "step " << step;
          ASSERT_EQ(state.found_count, model.count) << "step " << step;
          ASSERT_EQ(engine.stepped_back, model.stepped_back) << "step " << step;
          for (int k = 0; k < model.count; ++k) ASSERT_EQ(state.found_history[k], model.history[k]) << k;
          if (!expected) break;
          // The screen is the match drawn on its page.
          const VideoMemory after = ui.video;
          // invalidate() comes first so that the page is drawn afresh; the highlight goes over the
          // drawn page and the status line follows. A step that left an old highlight or a stale
          // number on the screen differs from this picture.
          viewer.page.invalidate();
          viewer.page.draw_page();
          engine.highlight_match();
          viewer.page.draw_search_status();
          ASSERT_EQ(changed_outside_clock(after, ui.video), 0) << "step " << step;
        }
      }
  }
}

// A last match exactly 320 bytes below the page's start counts as on the page shown: the
// steps go back through the history, which is not collected again from the page.
TEST_F(SearchTest, BackwardFromAMatchExactlyOnePageBelowKeepsTheHistory) {
  // The page set below shows 496 to 815, so the match at 816 is the first byte behind it. The step
  // back goes to 100, which needs the page at 0.
  std::string data(2000, '.');
  for (int at : {100, 816}) data.replace(at, 2, "hi");
  start(data, "hi");
  engine.search_forward();
  engine.search_forward();
  ASSERT_EQ(viewer.search.last_found, 816);
  file.set_page_offset(816 - 320);
  engine.search_backward();
  EXPECT_TRUE(messages.empty()) << messages[0];
  EXPECT_EQ(viewer.search.last_found, 100);
  EXPECT_EQ(file.page_offset(), 0);
  EXPECT_EQ(hex_attr(100), bar());
}

// Match n, counted from 0, stands at 2n and goes into slot n % 199. After 250 matches slot 0 holds
// number 199 and slot 50 the last, number 249, while slot 198 still has its first entry, number
// 198. The count of 51 is the next slot to fill.
TEST_F(SearchTest, HistoryWrapsAt199) {
  std::string data;
  for (int i = 0; i < 250; ++i) data += "x.";
  start(data, "x");
  for (int i = 0; i < 250; ++i) engine.search_forward();
  EXPECT_EQ(viewer.search.last_found, 498);
  EXPECT_EQ(viewer.search.found_count, 250 - 199);
  EXPECT_EQ(viewer.search.found_history[0], 2 * 199);
  EXPECT_EQ(viewer.search.found_history[50], 2 * 249);
  EXPECT_EQ(viewer.search.found_history[198], 2 * 198);
}

TEST_F(SearchTest, BlockWithoutNullStandInIsSearchedWhole) {
  // Block 0 holds every value 1..253 and a 00h at 253: no value can stand in for 00h.
  // The match at 260 behind that 00h and before the next block's start (318) is found,
  // with no message.
  std::string data;
  // Value v lands at offset v - 1, so the values fill 0 to 252 and the 67 zero bytes after them
  // bring the data to 320. The pattern then overwrites two of those zeros without changing the
  // length.
  for (int v = 1; v <= 253; ++v) data += static_cast<char>(v);
  data += std::string(67, '\0');
  data.replace(260, 2, "\xFE\xFE");
  data += std::string(200, '.');
  start(data, "\xFE\xFE");
  engine.search_forward();
  EXPECT_EQ(viewer.search.last_found, 260);
  EXPECT_TRUE(messages.empty());
}

TEST_F(SearchTest, SearchStringOfControlBytesInTheMessage) {
  // The pattern has seven bytes and the file five, so it cannot match and the message is certain
  // to appear.
  start("plain", "\x1B[2J\r\x9B~");
  keys().push_char(' ');
  engine.search_forward();
  ASSERT_EQ(messages.size(), 1u);
  // "~" is shown as itself without ending the box's line; the rest are glyphs.
  EXPECT_EQ(messages[0], " String \"\x1B[2J\r\x9B~\" not found!~");
}

TEST_F(SearchTest, AgreesWithTheLiteralWalkOnMixedData) {
  std::mt19937 rng(7);
  std::string data;
  while (data.size() < 700'000) {
    switch (rng() % 4) {
      case 0: for (int i = 0; i < 300; ++i) data += static_cast<char>(rng()); break;
      case 1: data += std::string(rng() % 400, '\0'); break;
      // "abCab" holds two matches in either mode and "xAB" one more when case is ignored, so the
      // two passes have different results to agree on.
      case 2: for (int i = 0; i < 50; ++i) data += (rng() % 2) ? "abCab" : "xAB"; break;
      default: data += "ab"; break;
    }
  }
  on_each_scan_path(engine, [&] {
  for (bool fold : {false, true}) {
    LiteralWalk oracle{data, "ab", "", fold};
    open(data);
    settings.search_string = "ab";
    settings.case_sensitive = fold ? 0 : 1;
    open_page_window();
    int64_t start = 0;
    for (int i = 0; i < 2000; ++i) {
      const int64_t expected = oracle.search(start);
      // Leaving before the engine searches avoids a "not found" message, for which no key is
      // queued.
      if (expected < 0) break;
      engine.search_forward();
      ASSERT_EQ(viewer.search.last_found, expected) << "search " << i << (fold ? " folded" : "");
      // Only one byte further, as the engine's next search also starts just behind the first byte
      // of its last match.
      start = expected + 1;
    }
    // The next round opens a page window again, so this one is closed first.
    ui.windows.menu_window(window_op::kClose, window.desc, window.title, window.items);
  }
  });
}

}  // namespace
}  // namespace bl::test
