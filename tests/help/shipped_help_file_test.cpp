// The help file the program ships: every page and leaf that a screen names is there,
// no line is cut on the screen, and the build's conversion kept its control characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string_view>
#include <vector>

#include "display/help_context.h"
#include "display/keyhelp_line.h"
#include "help/help_index.h"

namespace bl {
namespace {

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ShippedHelpFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(data.empty()) << "the build did not make BYTELORE.HLP";
    pages = index_help_pages(reader);
    // Every page the program names, up to the last free page (R, the option sources).
    ASSERT_GE(pages.last_page, 27);
  }
  const std::string data = read_bytes(std::string(BYTELORE_BINARY_DIR) + "/BYTELORE.HLP");
  MemoryHelpSource source{data};
  HelpReader reader{source};
  HelpPages pages;

  // The text of every leaf of a page, each run of blanks and line ends one blank.
  std::string page_text(int page) {
    const HelpPageLayout layout = measure_help_page(reader, pages.page_offsets[page]);
    std::string text;
    for (int n = 0; n <= layout.last_leaf; ++n)
      for (const char c : read_help_leaf(reader, layout.leaf_offsets[n]).text) {
        const bool blank = c == ' ' || c == '~';
        if (!blank || (!text.empty() && text.back() != ' ')) text += blank ? ' ' : c;
      }
    return text;
  }
};

// The function-key entries of a key-help line: "F10/ESC-Done" is F10 and ESC, described
// as "Done". F1 (help) is on every line and not listed.
struct KeyEntry {
  std::vector<std::string> names;
  std::string label;
};
std::vector<KeyEntry> function_keys(std::string_view line) {
  std::vector<KeyEntry> keys;
  size_t at = 0;
  while (at < line.size()) {
    size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view entry = line.substr(at, end - at);
    at = end + 1;
    const size_t dash = entry.find('-');
    if (entry.empty() || entry[0] != 'F' || dash == std::string_view::npos || entry.substr(0, dash) == "F1") continue;
    KeyEntry key;
    key.label = entry.substr(dash + 1);
    std::replace(key.label.begin(), key.label.end(), '\xFF', ' ');
    const std::string_view names = entry.substr(0, dash);
    for (size_t from = 0; from <= names.size();) {
      const size_t slash = std::min(names.find('/', from), names.size());
      key.names.emplace_back(names.substr(from, slash - from));
      from = slash + 1;
    }
    keys.push_back(key);
  }
  return keys;
}

TEST_F(ShippedHelpFile, EveryPageAndLeafTheProgramNamesIsThere) {
  // Page -> the highest leaf the program names on it (by set_help_leaf or the search
  // dialog's leaf base: view mode 2, edit mode 4, the Modification menu 0).
  using namespace help_page;
  const std::map<int, int> named = {
      {kMainMenu, 0},     {kSetupMenu, 0},    {kDataPath, 2},         {kSelectFile, 0},
      {kMouseParameters, 1}, {kColourMenu, 0}, {kPrinterCodes, 0},    {kSaveOptions, 0},
      {kViewMode, 4},     {kEditMenu, 0},     {kBackup, 0},           {kEditMode, 11},
      {kEditSize, 0},     {kEditDate, 0},     {kEditTime, 0},         {kGlobalModify, 5},
      {kPrintMenu, 0},    {kPrintFileExists, 2}, {kPrintRange, 0},    {kExitMenu, 0},
      {kEraseBackup, 0},  {kQuitting, 0}};
  for (const auto& [page, leaf] : named) {
    SCOPED_TRACE("page " + std::to_string(page));
    ASSERT_LE(page, pages.last_page);
    const HelpPageLayout layout = measure_help_page(reader, pages.page_offsets[page]);
    EXPECT_FALSE(layout.title.empty());
    ASSERT_GE(layout.last_leaf, leaf);
    for (int n = 0; n <= leaf; ++n)
      EXPECT_GT(read_help_leaf(reader, layout.leaf_offsets[n]).lines, 0) << "leaf " << n;
  }
}

// Where the next forward search starts: the dialog forgets the match, so the search goes
// on behind the file's first byte; Home keeps it, so the same match may be found again.
TEST_F(ShippedHelpFile, TheViewPageSaysWhereTheNextSearchStarts) {
  const HelpPageLayout view = measure_help_page(reader, pages.page_offsets[help_page::kViewMode]);
  ASSERT_GE(view.last_leaf, 3);
  const std::string search = read_help_leaf(reader, view.leaf_offsets[3]).text;
  EXPECT_NE(search.find("at the file's second byte"), std::string::npos) << search;
  EXPECT_NE(search.find("at the last match itself"), std::string::npos) << search;
}

// The search dialog's leaves of view and edit mode say what the keys enter in each mode:
// in hexadecimal entry Enter and Backspace are the bytes 0Dh and 08h, and 00 is 00h.
TEST_F(ShippedHelpFile, TheSearchDialogLeavesSayWhatEachEntryModeTakes) {
  for (const auto& [page, leaf] : {std::pair{help_page::kViewMode, help_leaf::kViewSearch},
                                   std::pair{help_page::kEditMode, help_leaf::kEditSearch}}) {
    SCOPED_TRACE("page " + std::to_string(page));
    const HelpPageLayout layout = measure_help_page(reader, pages.page_offsets[page]);
    ASSERT_GE(layout.last_leaf, leaf);
    std::string text;
    for (const char c : read_help_leaf(reader, layout.leaf_offsets[leaf]).text) {
      const bool blank = c == ' ' || c == '~';  // the leaf's lines end at "~"
      if (!blank || (!text.empty() && text.back() != ' ')) text += blank ? ' ' : c;
    }
    EXPECT_NE(text.find("Backspace enter 0Dh and 08h"), std::string::npos) << text;
    EXPECT_NE(text.find("(00 is 00h)"), std::string::npos) << text;
    EXPECT_EQ(text.find("but 00h"), std::string::npos) << text;
  }
}

// A key added to a screen's key-help line is explained on that screen's page: each
// function key is named there, and where the page quotes the line, with its word.
TEST_F(ShippedHelpFile, PagesNameEveryFunctionKeyOfTheirKeyHelpLines) {
  struct Case {
    std::string_view line;
    int page;
    bool quotes_words;
  };
  using namespace help_page;
  const Case cases[] = {
      {kViewModeKeys, kViewMode, true},        {kSearchFormKeys, kViewMode, false},
      {kEditModeKeys, kEditMode, true},        {kSearchFormKeys, kEditMode, false},
      {kReplaceFormKeys, kEditMode, true},     {kReplacementLineKeys, kEditMode, true},
      {kReplaceFormKeys, kGlobalModify, true}, {kReplacementLineKeys, kGlobalModify, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("page " + std::string(1, help_page_char(c.page)) + ", the line with " +
                 std::string(c.line.substr(8, 10)));
    const std::string text = page_text(c.page);
    const std::vector<KeyEntry> keys = function_keys(c.line);
    ASSERT_FALSE(keys.empty());
    for (const KeyEntry& key : keys) {
      std::string quoted;  // "F3 GoTo", "F10 or ESC Done"
      for (const std::string& name : key.names) {
        // The key as a word of its own: F1 must not be found inside F10.
        const std::regex named("(^|[^A-Z0-9+])" + name + "([^0-9]|$)");
        EXPECT_TRUE(std::regex_search(text, named)) << name;
        quoted += (quoted.empty() ? "" : " or ") + name;
      }
      if (c.quotes_words) {
        quoted += " " + key.label;
        EXPECT_NE(text.find(quoted), std::string::npos) << quoted;
      }
    }
  }
}

// Every field that takes an offset, a length or a size reads hexadecimal too; its page
// says how it is written, and the keyboard page gives all three forms.
TEST_F(ShippedHelpFile, NumberFieldPagesNameTheHexadecimalForms) {
  const std::regex prefixed("0x[0-9A-F]+"), suffixed("[0-9A-F]+h[ ),.;]");
  for (const int page : {help_page::kViewMode, help_page::kEditMode, help_page::kEditSize, help_page::kPrintRange}) {
    SCOPED_TRACE("page " + std::string(1, help_page_char(page)));
    const std::string text = page_text(page);
    EXPECT_TRUE(std::regex_search(text, prefixed)) << text;
    EXPECT_TRUE(std::regex_search(text, suffixed)) << text;
  }
  const std::string keyboard = page_text(1);
  EXPECT_NE(keyboard.find("0x1000, 0X1000 or 1000h"), std::string::npos) << keyboard;
}

// A leaf is cut where the page says so (a pilcrow); a page that grows past the leaf's
// lines instead pushes its last lines onto a leaf that no screen meant.
TEST_F(ShippedHelpFile, EveryLeafButThePagesLastEndsWhereThePageCutsIt) {
  for (int page = 0; page <= pages.last_page; ++page) {
    const HelpPageLayout layout = measure_help_page(reader, pages.page_offsets[page]);
    for (int n = 0; n < layout.last_leaf; ++n) {
      const int64_t next = layout.leaf_offsets[n + 1];
      ASSERT_GE(next, 3);
      EXPECT_EQ(data[static_cast<size_t>(next) - 3], '\x14')
          << "page " << help_page_char(page) << ", leaf " << n + 1 << " ends at its line limit";
    }
  }
}

TEST_F(ShippedHelpFile, TheIndexNamesEveryPageByItsKey) {
  const HelpPageLayout index = measure_help_page(reader, pages.page_offsets[0]);
  const std::string text = read_help_leaf(reader, index.leaf_offsets[0]).text;
  for (int page = 0; page <= pages.last_page; ++page) {
    const std::string entry = std::string("  ") + help_page_char(page) + "  ";
    EXPECT_NE(text.find(entry), std::string::npos) << "page " << help_page_char(page);
  }
}

TEST_F(ShippedHelpFile, PagesAreKeyedByTheirNumberAndNoLineIsCut) {
  for (int page = 0; page <= pages.last_page; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    int64_t pos = pages.page_offsets[page];
    ASSERT_EQ(data[pos], help_page_char(page));
    bool header = true;
    for (HelpReader::Line line = reader.read_line(pos); !line.at_end && !line.form_feed;
         line = reader.read_line(line.next)) {
      const size_t end = data.find("\r\n", pos);
      ASSERT_NE(end, std::string::npos);
      const size_t length = end - pos;
      if (header) EXPECT_LE(length, static_cast<size_t>(kHelpTitleWidth + 1)) << data.substr(pos, length);
      else EXPECT_LE(length, static_cast<size_t>(kHelpBodyWidth)) << data.substr(pos, length);
      const std::string text = data.substr(pos, length);
      EXPECT_EQ(text.find('~'), std::string::npos) << text;
      header = false;
      pos = line.next;
    }
  }
}

// The Data path page's leaves are turned with the arrows: PgDn turns to the next page.
TEST_F(ShippedHelpFile, DataPathPageTurnsItsLeavesWithTheArrows) {
  const HelpPageLayout layout = measure_help_page(reader, pages.page_offsets[help_page::kDataPath]);
  std::string text;
  for (int n = 0; n <= layout.last_leaf; ++n) text += read_help_leaf(reader, layout.leaf_offsets[n]).text;
  ASSERT_GE(layout.last_leaf, 2);
  EXPECT_EQ(text.find("PgDn shows them"), std::string::npos);
}

TEST_F(ShippedHelpFile, ConversionKeepsFormFeedsAndLeafBreaksWithCrLf) {
  const std::string source = read_bytes(std::string(BYTELORE_SOURCE_DIR) + "/data/bytelore_help.txt");
  const auto count = [](const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(data, "\n\f\r\n"), count(source, "\n\f\n"));
  EXPECT_EQ(count(data, "\x14"), count(source, "\xC2\xB6"));  // the pilcrow ¶ in the source
  EXPECT_GT(count(data, "\x14"), 0u);
  EXPECT_EQ(count(data, "\n"), count(data, "\r\n"));
  EXPECT_EQ(data.substr(data.size() - 3), "\f\r\n");
  EXPECT_EQ(count(data, "\xE2"), 0u) << "a glyph without a code page 437 code";
}

}  // namespace
}  // namespace bl
