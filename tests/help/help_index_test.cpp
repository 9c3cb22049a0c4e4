// Indexing of the help file and the reading of its leaves, on small in-memory files.
#include "help/help_index.h"

#include <gtest/gtest.h>

#include "help_fixtures.h"

namespace bl {
namespace {

using test::crlf;
using test::help_file;
using test::numbered_page;

// Indexes a help file held in memory. The fields are initialised in the order they are declared,
// and that order matters: the source is built on `data`, not on the moved-from argument, and the
// reader on the source.
struct Indexed {
  explicit Indexed(std::string bytes) : data(std::move(bytes)), source(data), reader(source) {
    pages = index_help_pages(reader);
  }
  HelpPageLayout measure(int page) { return measure_help_page(reader, pages.page_offsets[page]); }
  HelpLeaf leaf(const HelpPageLayout& layout, int n) { return read_help_leaf(reader, layout.leaf_offsets[n]); }

  std::string data;
  MemoryHelpSource source;
  HelpReader reader;
  HelpPages pages;
};

// Takes only text that a tilde closes: "a~b~" gives two items, while anything after the last tilde
// is dropped.
std::vector<std::string> split_items(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  for (size_t tilde; (tilde = text.find('~', start)) != std::string::npos; start = tilde + 1)
    items.push_back(text.substr(start, tilde - start));
  return items;
}

TEST(HelpIndex, PageOffsetsFollowEachFormFeedAndItsLineEnd) {
  Indexed f(crlf("ignored before the first marker\n\f\n0 Index\nbody\n\f\n1 Second\n\f\n"));
  ASSERT_EQ(f.pages.markers, 3);
  // The last marker only closes the file, so the last page is the marker count less 2.
  EXPECT_EQ(f.pages.last_page, 1);
  const size_t first_ff = f.data.find('\f');
  // The page starts 3 bytes on, after the form feed, CR and LF.
  EXPECT_EQ(f.pages.page_offsets[0], static_cast<int64_t>(first_ff + 3));
  EXPECT_EQ(f.data.substr(f.pages.page_offsets[0], 7), "0 Index");
  EXPECT_EQ(f.data.substr(f.pages.page_offsets[1], 8), "1 Second");
  // The closing marker has an entry too, so page n can always be bounded by entry n + 1.
  EXPECT_EQ(f.pages.page_offsets[2], static_cast<int64_t>(f.data.size()));

  const HelpPageLayout index = f.measure(0);
  // The header's first character is the page key and is not part of the title; the blank after it
  // is.
  EXPECT_EQ(index.title, " Index");
  EXPECT_EQ(index.last_leaf, 0);
  EXPECT_EQ(f.leaf(index, 0).text, "body~");
}

TEST(HelpIndex, OnlyAFormFeedAtALineStartIsAMarkerAndAHeaderNeverIs) {
  // A form feed inside a line is shown as a character; a header that begins with one
  // (an empty page right after a marker) is the header, as the page key is skipped.
  Indexed f(crlf("\f\n0 Zero\nin\fside\n\f\n\f\nbody of page 1\n\f\n"));
  // Of the five form feeds, the one inside a line and the one standing as page 1's header do not
  // count.
  EXPECT_EQ(f.pages.markers, 3);
  const HelpPageLayout zero = f.measure(0);
  EXPECT_EQ(f.leaf(zero, 0).text, "in\fside~");
}

TEST(HelpIndex, LeavesHoldTwentyLinesAndThePageHeightIsTheLongest) {
  struct Case {
    int body_lines;
    std::vector<int> leaf_lines;
  };
  // 20 and 40 lines fill their leaves exactly and must not open an empty one; 21 puts a single
  // line on the second.
  const Case cases[] = {{45, {20, 20, 5}}, {20, {20}}, {21, {20, 1}}, {1, {1}}, {40, {20, 20}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("body lines " + std::to_string(c.body_lines));
    Indexed f(help_file({numbered_page("0 Index", c.body_lines)}));
    const HelpPageLayout layout = f.measure(0);
    ASSERT_EQ(layout.last_leaf + 1, static_cast<int>(c.leaf_lines.size()));
    EXPECT_EQ(layout.page_height, std::min(c.body_lines, 20));
    int first_line = 1;
    for (size_t n = 0; n < c.leaf_lines.size(); ++n) {
      const HelpLeaf leaf = f.leaf(layout, static_cast<int>(n));
      EXPECT_EQ(leaf.lines, c.leaf_lines[n]) << "leaf " << n;
      EXPECT_EQ(split_items(leaf.text).front(), "line " + std::to_string(first_line)) << "leaf " << n;
      first_line += c.leaf_lines[n];
    }
    // Down from the last leaf has no text of this page left to show.
    EXPECT_FALSE(help_leaf_follows(layout, layout.last_leaf, f.pages.page_offsets[1]));
    if (layout.last_leaf > 0) {
      EXPECT_TRUE(help_leaf_follows(layout, 0, f.pages.page_offsets[1]));
    }
  }
}

TEST(HelpIndex, ALineWith14hEndsItsLeafAndShowsABlank) {
  Indexed f(help_file({"0 Index\nfirst\nsecond\x14 end\nthird"}));
  const HelpPageLayout layout = f.measure(0);
  ASSERT_EQ(layout.last_leaf, 1);
  // The leaves hold 2 lines and 1, and the longer sets the height.
  EXPECT_EQ(layout.page_height, 2);
  // Two blanks: one replaces the 14h, the other was already in the text.
  EXPECT_EQ(f.leaf(layout, 0).text, "first~second  end~");
  EXPECT_EQ(f.leaf(layout, 1).text, "third~");
}

TEST(HelpIndex, A14hOnTheLastLineLeavesNoEmptyLeaf) {
  Indexed f(help_file({"0 Index\nonly\x14"}));
  const HelpPageLayout layout = f.measure(0);
  // The break is on the page's final line, so no second leaf is opened for nothing.
  EXPECT_EQ(layout.last_leaf, 0);
  EXPECT_FALSE(help_leaf_follows(layout, 0, f.pages.page_offsets[1]));
}

TEST(HelpIndex, ConversionOfArrowsDotsAndLeafBreaks) {
  struct Case {
    std::string in, out;
    bool leaf_break;
  };
  // The line is converted in place, and the return value tells whether it held a 14h. The case
  // with a NUL gives its length, as the literal would otherwise end at "nul". The last case shows
  // that FBh and a 10h already present pass unchanged.
  const Case cases[] = {
      {"a > b", "a \x10 b", false},
      {"\xFA\xFAindented", "  indented", false},
      {"x\x14y", "x y", true},
      {std::string("nul\0in", 6), "nul in", false},
      {"\xFB\x10 kept", "\xFB\x10 kept", false},
  };
  for (const Case& c : cases) {
    std::string line = c.in;
    EXPECT_EQ(convert_help_line(line), c.leaf_break) << c.in;
    EXPECT_EQ(line, c.out) << c.in;
  }
}

TEST(HelpIndex, LongLinesAreCutAndTheirRestIsNotShownAsANewLine) {
  const std::string title(100, 'T');
  const std::string body(10000, 'b');
  // The key plus 100 letters tests the title's cut at 54, and 10000 letters a body line's cut at
  // 73. The final line has exactly 73 and must stay whole.
  Indexed f(help_file({"0" + title + "\n" + body + "\nnext line\n" + std::string(73, 'c')}));
  const HelpPageLayout layout = f.measure(0);
  EXPECT_EQ(layout.title, std::string(54, 'T'));
  const auto items = split_items(f.leaf(layout, 0).text);
  // A fourth item would mean that the rest of the long line had come back as a line of its own.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], std::string(73, 'b'));
  EXPECT_EQ(items[1], "next line");
  EXPECT_EQ(items[2], std::string(73, 'c'));
}

TEST(HelpIndex, ATildeInsideALineMakesTwoShownLines) {
  Indexed f(help_file({"0 Index\nleft~right\nplain"}));
  const HelpPageLayout layout = f.measure(0);
  const HelpLeaf leaf = f.leaf(layout, 0);
  // `lines` counts lines of the file and `items` the rows shown. The height follows the rows, so
  // it is 3 here.
  EXPECT_EQ(leaf.lines, 2);
  EXPECT_EQ(leaf.items, 3);
  EXPECT_EQ(layout.page_height, 3);
  EXPECT_EQ(split_items(leaf.text), (std::vector<std::string>{"left", "right", "plain"}));
}

TEST(HelpIndex, TablesKeepTheirCapacities) {
  {
    SCOPED_TRACE("60 pages");
    Indexed f(help_file(test::simple_pages(60)));
    // 60 pages bring 61 markers, more than the table takes. The index stops when it is full, and
    // the pages up to 48 stay readable.
    EXPECT_EQ(f.pages.markers, kHelpMarkers);
    EXPECT_EQ(f.pages.last_page, 48);
    EXPECT_EQ(f.measure(48).title, " Page 48");
  }
  {
    SCOPED_TRACE("a page of 45 leaves");
    std::string page = "0 Index";
    // A 14h on each line makes every line a leaf, so 45 lines ask for more leaves than the table
    // has.
    for (int i = 1; i <= 45; ++i) page += "\nleaf " + std::to_string(i) + "\x14";
    Indexed f(help_file({page, "1 After"}));
    const HelpPageLayout layout = f.measure(0);
    EXPECT_EQ(layout.last_leaf, kHelpLeaves - 1);
    EXPECT_EQ(f.leaf(layout, 39).text, "leaf 40 ~");
    EXPECT_FALSE(help_leaf_follows(layout, 39, f.pages.page_offsets[1]));
  }
}

TEST(HelpIndex, APageWithoutBodyHasOneEmptyLeaf) {
  Indexed f(help_file({"0 Empty", "1 Next\ntext"}));
  const HelpPageLayout layout = f.measure(0);
  EXPECT_EQ(layout.title, " Empty");
  EXPECT_EQ(layout.last_leaf, 0);
  // The height is at least 1, even though the only leaf has no lines.
  EXPECT_EQ(layout.page_height, 1);
  EXPECT_EQ(f.leaf(layout, 0).lines, 0);
  EXPECT_FALSE(help_leaf_follows(layout, 0, f.pages.page_offsets[1]));
}

TEST(HelpIndex, ATruncatedFileShowsWhatItHolds) {
  const std::string whole = help_file({"0 Index\nindex text", numbered_page("1 Cut", 30)});
  {
    SCOPED_TRACE("cut inside the last page's body");
    // The cut leaves 24 body lines and no closing marker; the end of the file closes page 1
    // instead, so it still counts as a page.
    Indexed f(whole.substr(0, whole.find("line 25")));
    ASSERT_EQ(f.pages.last_page, 1);
    const HelpPageLayout layout = f.measure(1);
    EXPECT_EQ(layout.last_leaf, 1);
    EXPECT_EQ(f.leaf(layout, 1).lines, 4);  // lines 21 to 24
    EXPECT_FALSE(help_leaf_follows(layout, 1, f.pages.page_offsets[2]));
  }
  {
    SCOPED_TRACE("cut right after a marker");
    // Nothing follows the second marker, so it closes page 0 and opens no page.
    Indexed f(whole.substr(0, whole.find("1 Cut")));
    EXPECT_EQ(f.pages.last_page, 0);
  }
  {
    SCOPED_TRACE("no marker at all");
    Indexed f("just some text\r\n");
    // A negative last page means there is none, and a loop from 0 to last_page does not run.
    EXPECT_LT(f.pages.last_page, 0);
  }
}

TEST(HelpIndex, PageCharacters) {
  // The digits serve pages 0 to 9 and the letters go on from 10, so page 35 is 'A' + 25 = 'Z'. The
  // cases sit on both sides of that change.
  const std::pair<int, char> cases[] = {{0, '0'}, {9, '9'}, {10, 'A'}, {11, 'B'}, {35, 'Z'}};
  for (const auto& [page, ch] : cases) EXPECT_EQ(help_page_char(page), ch) << page;
}

}  // namespace
}  // namespace bl
