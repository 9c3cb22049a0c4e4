// The help viewer on the test platform: fixture help files in C:\ beside the program,
// scripted keys, and the screen read back while the viewer waits for its next key.
#include "help/help_viewer.h"

#include <gtest/gtest.h>

#include <random>

#include "help_fixtures.h"
#include "platform/cp437.h"
#include "support/test_platform.h"

namespace bl {
namespace {

using test::help_file;
using test::numbered_page;

// Forwards F1 from the key wait to the viewer, as the program object does.
struct HelpKey final : HotKeyHandler {
  explicit HelpKey(HelpViewer& v) : viewer(v) {}
  void show_help() override { viewer.show_help(); }
  HelpViewer& viewer;
};

// One run of the program's help: a fresh interaction core and viewer on the platform.
struct Session {
  explicit Session(Platform& p) : ui(p) {}
  // Members are built in this order: files takes its DOS from ui, and viewer takes ui, context and
  // files, so viewer has to stay last.
  Ui ui;
  HelpContext context;
  ProgramFiles files{ui.platform.dos};
  HelpViewer viewer{ui, context, files};
};

// A test writes a help file with install, runs the viewer with show or resume, then reads video
// memory through helpers that count rows and columns from 1. GoogleTest builds a new fixture
// object for each test, so the platform, its keyboard and the session start fresh.
class HelpViewerTest : public ::testing::Test {
 protected:
  void install(const std::string& bytes) { tp->dir->write("BYTELORE.HLP", bytes); }
  // A fresh session loads the help file, names page and leaf as a screen does, and shows
  // help with the keys. True when the viewer was left; false when it still waits for a
  // key, and the screen shows it.
  bool show(int page, std::vector<KeyEvent> script = {}, int leaf = 0) {
    // The old session is destroyed first; assignment alone would build the new one while the old
    // one still used the same platform.
    s.reset();
    s = std::make_unique<Session>(tp->platform());
    s->viewer.load_help_file();
    EXPECT_TRUE(s->viewer.help_present());
    s->context.set_help_context(static_cast<int16_t>(page));
    // Leaves count from 0 here but from 1 on the screen: leaf 2 appears as 3 in the MORE label.
    s->context.set_help_leaf(static_cast<int16_t>(leaf));
    return resume(std::move(script));
  }
  // Help again in the same session, after it was left.
  bool resume(std::vector<KeyEvent> script) {
    // Keys that a run leaves unread stay queued and are read before the next script of the same
    // test.
    for (const KeyEvent& k : script) keys.push(k);
    // Taken just before help opens, so beeps from loading the file or from earlier runs do not
    // count in new_beeps.
    beeps_before = tp->speaker.beeps;
    // The scripted keyboard throws when the viewer waits for a key and none is left. The exception
    // ends show_help without the normal leaving, so the help frame is still in video memory for
    // the checks that follow.
    try {
      s->viewer.show_help();
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }
  const VideoMemory& video() const { return s->ui.video; }
  std::string row(int r, int from = 1, int to = 80) const { return test::row_text(video(), r, from, to); }
  uint8_t ch(int x, int y) const { return video().at(x, y).ch; }
  // The frame's corners at column 2 (border style 2: ╒ and ╘).
  int top_row() const { return find_row(0xD5); }
  int bottom_row() const { return find_row(0xD4); }
  // Returns the first row, from the top, with this corner in column 2. Rows start at 1, so 0 means
  // that no frame is on the screen.
  int find_row(uint8_t corner) const {
    for (int y = 1; y <= 25; ++y)
      if (ch(2, y) == corner) return y;
    return 0;
  }
  std::string label() const { return row(bottom_row(), 57, 76); }
  std::string screen_text() const {
    std::string text;
    for (int y = 1; y <= 25; ++y) text += row(y) + "\n";
    return text;
  }
  // Index 0 is column 4. The text before the page's key, "╡ Help Page ", has 12 characters, so
  // title()[12] is the key itself.
  std::string title() const { return row(top_row(), 4, 76); }
  int new_beeps() const { return tp->speaker.beeps - beeps_before; }

  // The order matters: keys binds to a member of tp, and s, declared after tp, is destroyed before
  // the platform it runs on.
  std::unique_ptr<test::TestPlatform> tp = test::TestPlatform::with_files();
  ScriptedKeyboard& keys = tp->keyboard;
  std::unique_ptr<Session> s;
  int beeps_before = 0;
};

const KeyEvent kDown = extended_key(scan::Down), kUp = extended_key(scan::Up),
               kHome = extended_key(scan::Home), kEnd = extended_key(scan::End),
               kPgUp = extended_key(scan::PgUp), kPgDn = extended_key(scan::PgDn),
               kF1 = extended_key(scan::F1), kEsc = plain_key(0x1B), kEnter = plain_key('\r');

// The result is 20 characters, as wide as label(): 13 before the numbers, 5 for them and 2 after.
// Both numbers are padded to two places, the first on its left and the second on its right, so
// leaf 1 of 3 gives " 1/3 ".
std::string more_label(int leaf, int leaves) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%2d/%-2d", leaf, leaves);
  return cp437("╡ MORE - LEAF") + buf + cp437(" ╞");
}

// The 45 lines fall into leaves of 20, 20 and 5. The frame keeps rows 2 to 23 on all three, so the
// short last leaf must not shrink it.
TEST_F(HelpViewerTest, APageOfFortyFiveLinesHasThreeLeavesInOneFrameSize) {
  install(help_file({"0 Index", "1 One", numbered_page("2 Long page", 45)}));
  ASSERT_FALSE(show(2));
  EXPECT_EQ(top_row(), 2);
  EXPECT_EQ(bottom_row(), 23);  // 20 rows of text between the borders
  EXPECT_EQ(title().substr(0, 29), cp437("╡ Help Page 2 ═\x10  Long page  "));
  // The cast is needed where char is signed: the string then holds C6h as a negative number, which
  // would not equal the int 0xC6.
  EXPECT_EQ(title().back(), static_cast<char>(0xC6));  // ╞
  EXPECT_EQ(label(), more_label(1, 3));
  EXPECT_EQ(row(3, 4, 9), "line 1");
  EXPECT_EQ(row(22, 4, 10), "line 20");
  EXPECT_NE(row(25).find("HomeEnd\x10Leaf"), std::string::npos);

  const struct {
    std::vector<KeyEvent> keys;
    int leaf;
    std::string first, last;
  } cases[] = {
      {{kDown}, 2, "line 21", "line 40"},
      {{kDown, kDown}, 3, "line 41", "line 45"},
      {{kEnd}, 3, "line 41", "line 45"},
      {{kEnd, kUp}, 2, "line 21", "line 40"},
      {{kEnd, kHome}, 1, "line 1", "line 20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("leaf " + std::to_string(c.leaf) + " after " + std::to_string(c.keys.size()) + " keys");
    ASSERT_FALSE(show(2, c.keys));
    EXPECT_EQ(top_row(), 2);
    EXPECT_EQ(bottom_row(), 23);
    EXPECT_EQ(label(), more_label(c.leaf, 3));
    EXPECT_EQ(row(3, 4, 3 + static_cast<int>(c.first.size())), c.first);
    // Text starts in row 3, so the five lines of leaf 3 end in row 7.
    const int last_row = c.leaf == 3 ? 7 : 22;
    EXPECT_EQ(row(last_row, 4, 10), c.last);
    if (c.leaf == 3) {
      EXPECT_EQ(row(8, 3, 20), std::string(18, ' '));
    }
  }
  // Two of the keys turn to leaf 3; the third has nowhere to go, so it beeps once and the leaf
  // stays.
  ASSERT_FALSE(show(2, {kDown, kDown, kDown}));
  EXPECT_EQ(new_beeps(), 1) << "no text is left after the last leaf";
  EXPECT_EQ(label(), more_label(3, 3));
  ASSERT_FALSE(show(2, {kUp}));
  EXPECT_EQ(new_beeps(), 1) << "there is no leaf before the first";
}

TEST_F(HelpViewerTest, ScrollBarThumbFollowsTheLeaf) {
  install(help_file({"0 Index", numbered_page("1 Long", 45)}));
  // Column 78 carries the scroll bar beside the 20 text rows, so index 0 of the string is screen
  // row 3.
  const auto bar = [&] {
    std::string bar;
    for (int y = 3; y <= 22; ++y) bar += static_cast<char>(ch(78, y));
    return bar;
  };
  // 20 rows, 3 leaves: the thumb spans rows 0-6 on leaf 1 and rows 13-19 on leaf 3.
  ASSERT_FALSE(show(1));
  EXPECT_EQ(bar(), "\x1E\xB1\xB1\xB1\xB1\xB1\x1F" + std::string(13, '\xB3'));
  ASSERT_FALSE(show(1, {kEnd}));
  EXPECT_EQ(bar(), std::string(13, '\xB3') + "\x1E\xB1\xB1\xB1\xB1\xB1\x1F");
}

TEST_F(HelpViewerTest, A14hLineEndsItsLeafEarly) {
  // The mark cuts the three lines into leaves of two and one. The frame takes the height of the
  // first, and the two blanks expected after "second" show that the mark itself is not drawn.
  install(help_file({"0 Index", "1 Breaks\nfirst\nsecond\x14\nthird"}));
  ASSERT_FALSE(show(1));
  EXPECT_EQ(bottom_row() - top_row() - 1, 2);
  EXPECT_EQ(row(top_row() + 1, 4, 8), "first");
  EXPECT_EQ(row(top_row() + 2, 4, 11), "second  ");
  EXPECT_EQ(label(), more_label(1, 2));
  ASSERT_FALSE(show(1, {kDown}));
  EXPECT_EQ(row(top_row() + 1, 4, 8), "third");
  EXPECT_EQ(label(), more_label(2, 2));
}

TEST_F(HelpViewerTest, ATwentyLinePageHasOneLeafAndAShortKeyHelp) {
  install(help_file({"0 Index", numbered_page("1 Twenty", 20)}));
  ASSERT_FALSE(show(1, {kDown}));
  EXPECT_EQ(new_beeps(), 1);
  // The two entries take 13 and 14 characters, and the rest of the line up to column 79 must be
  // blank. That proves the "HomeEnd" entry, which a page of several leaves has, is left out when
  // there is just one leaf.
  const std::string keyhelp = row(25, 1, 79);
  EXPECT_EQ(keyhelp.substr(0, 13), "F1\x10HelpIndex\xB3");
  const size_t page = keyhelp.find("PgupPgdn\x10Page\xB3");
  ASSERT_NE(page, std::string::npos) << test::row_glyphs(video(), 25);
  EXPECT_EQ(keyhelp.substr(page + 14), std::string(79 - page - 14, ' '));
  EXPECT_EQ(row(bottom_row(), 57, 76), std::string(20, '\xCD')) << "no MORE label";
}

TEST_F(HelpViewerTest, PageKeysChooseThePageAndStopAtTheLast) {
  struct Case {
    int pages;
    std::vector<KeyEvent> keys;
    char shown;
  };
  // Each run starts on page 1. Letters work in either case, and a key past the last page goes to
  // the last one: six pages are 0 to 5, so both '9' and 'z' show page 5.
  const Case cases[] = {
      {12, {plain_key('b')}, 'B'},      {12, {plain_key('B')}, 'B'},
      {6, {plain_key('9')}, '5'},       {6, {plain_key('z')}, '5'},
      {12, {plain_key('3'), kPgDn}, '4'}, {12, {plain_key('3'), kPgUp}, '2'},
      {12, {plain_key('7'), kF1}, '0'},  {12, {plain_key('0')}, '0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("pages " + std::to_string(c.pages) + ", shows " + c.shown);
    install(help_file(test::simple_pages(c.pages)));
    ASSERT_FALSE(show(1, c.keys));
    EXPECT_EQ(title().substr(0, 13), cp437("╡ Help Page ") + c.shown);
    // Turns the key back into a number, 'B' being 11. The title is then compared over nine
    // characters, so a one-digit page is followed by two blanks and a two-digit page by one.
    const int page = c.shown <= '9' ? c.shown - '0' : c.shown - 'A' + 10;
    EXPECT_EQ(title().substr(17, 9), " Page " + std::to_string(page) + std::string(page < 10 ? 2 : 1, ' '));
    EXPECT_EQ(row(top_row() + 1, 4, 9), "line 1");
  }
}

TEST_F(HelpViewerTest, BeepsAtTheEndsAndOnOtherCharacters) {
  install(help_file(test::simple_pages(3)));
  // Three pages of one leaf each: there is no page before 0 or after 2, no leaf above the first,
  // and '#' and blank name no page. The page shown must stay the same.
  const struct {
    int page;
    KeyEvent key;
  } cases[] = {{0, kPgUp}, {2, kPgDn}, {1, kUp}, {1, plain_key('#')}, {1, plain_key(' ')}};
  for (const auto& c : cases) {
    SCOPED_TRACE("page " + std::to_string(c.page) + " key " + std::to_string(c.key.char_code) + "/" +
                 std::to_string(c.key.scan_code));
    ASSERT_FALSE(show(c.page, {c.key}));
    EXPECT_EQ(new_beeps(), 1);
    EXPECT_EQ(title()[12], '0' + c.page);
  }
}

TEST_F(HelpViewerTest, F1InsideHelpShowsTheIndexFromItsFirstLeaf) {
  install(help_file({numbered_page("0 Index", 30), numbered_page("1 Long", 45)}));
  ASSERT_FALSE(show(1, {}, 2));
  EXPECT_EQ(label(), more_label(3, 3)) << "help opens on the leaf the screen named";
  // In the second script F1 is pressed on the index's own second leaf, so going back to the first
  // leaf must not depend on a change of page.
  const std::vector<KeyEvent> scripts[] = {{kF1}, {kF1, kDown, kF1}};
  for (const auto& script : scripts) {
    SCOPED_TRACE(std::to_string(script.size()) + " keys");
    ASSERT_FALSE(show(1, script, 2));
    EXPECT_EQ(title()[12], '0');
    EXPECT_EQ(label(), more_label(1, 2));
    EXPECT_EQ(row(3, 4, 9), "line 1");
  }
}

TEST_F(HelpViewerTest, LeavingRestoresTheScreenAndResetsTheContextLeaf) {
  install(help_file({"0 Index", "1 One", "2 Two", numbered_page("3 Long", 45)}));
  s = std::make_unique<Session>(tp->platform());
  s->viewer.load_help_file();
  s->ui.messages.show_keyhelp("F1-Help a key-help line that help must give back");
  s->ui.screen.put_text(10, 10, "the screen under help");
  // This has to be a copy, because video() refers to the memory that help is about to draw over.
  const VideoMemory before = video();
  s->context.set_help_context(3);
  s->context.set_help_leaf(2);
  // The keys turn to page 2, back to page 3 and then leave.
  ASSERT_TRUE(resume({kPgUp, kPgDn, kEsc}));
  // Row 1 holds the clock, which the key wait keeps current.
  for (int y = 2; y <= 25; ++y) EXPECT_EQ(row(y), test::row_text(before, y)) << "row " << y;
  EXPECT_EQ(s->context.page, 3);
  EXPECT_EQ(s->context.leaf, 0);

  s->context.set_help_leaf(2);
  ASSERT_TRUE(resume({kEnter}));
  EXPECT_EQ(s->context.leaf, 0) << "also when help is left on the page it opened";
  // No leaf is set before this call, so it opens at whatever leaf the previous leaving left in the
  // context.
  ASSERT_FALSE(resume({}));
  EXPECT_EQ(label(), more_label(1, 3)) << "F1 now opens the screen's page at its first leaf";
}

TEST_F(HelpViewerTest, ShortPagesSitInTheMiddleAndShowTheirTranslations) {
  // The page tests three translations: FAh shows as a blank, '>' as the arrow 10h, and '~' starts
  // a new line. The literal is split after the second \xFA because the 'd' of "dots" would
  // otherwise be read as another hex digit.
  install(help_file({"0 Index", "1 A > B\n\xFA\xFA" "dots > arrow\nleft~right", "2 One line"}));
  ASSERT_FALSE(show(1));
  // Half of the unused rows go above the frame, rounded down: 17 / 2 is 8, so the top border is in
  // row 10. The one-line page below gives 19 / 2 = 9 and row 11.
  EXPECT_EQ(top_row(), (20 - 3) / 2 + 2) << "a '~' makes two lines, so the page has three";
  EXPECT_EQ(title().substr(17, 7), " A \x10 B ");
  const int text = top_row() + 1;
  EXPECT_EQ(row(text, 4, 17), "  dots \x10 arrow");
  EXPECT_EQ(row(text + 1, 4, 7), "left");
  EXPECT_EQ(row(text + 2, 4, 8), "right");
  // The title row is a bar in the reverse of the text colour.
  const uint8_t text_attr = video().at(4, text).attr;
  // Swaps the two halves of the attribute, so 1Fh would become F1h; the cast drops the bits
  // shifted above the byte.
  const uint8_t reversed = static_cast<uint8_t>((text_attr << 4) | (text_attr >> 4));
  EXPECT_EQ(video().at(5, top_row()).attr, reversed);
  EXPECT_EQ(video().at(75, top_row()).attr, reversed);
  EXPECT_NE(video().at(4, top_row()).attr, reversed);

  ASSERT_FALSE(show(2));
  EXPECT_EQ(top_row(), (20 - 1) / 2 + 2);
  EXPECT_EQ(ch(78, top_row() + 1), 0x04) << "a one-line page shows a diamond for its bar";
}

TEST_F(HelpViewerTest, ATildeInAFullLeafKeepsTheLeafInItsFrame) {
  std::string page = "1 Full\nleft~right";
  for (int i = 2; i <= 20; ++i) page += "\nline " + std::to_string(i);
  install(help_file({"0 Index", page}));
  ASSERT_FALSE(show(1));
  EXPECT_EQ(bottom_row() - top_row() - 1, 20);
  EXPECT_EQ(row(top_row() + 1, 4, 8), "left ");
  EXPECT_EQ(row(top_row() + 2, 4, 8), "right");
  EXPECT_EQ(row(top_row() + 20, 4, 11), "line 19 ") << "the extra line pushes the last one out";
  EXPECT_EQ(screen_text().find("Menu too wide"), std::string::npos);
}

TEST_F(HelpViewerTest, F1FromAKeyWaitShowsHelpAndTheWaitGoesOn) {
  install(help_file(test::simple_pages(3)));
  s = std::make_unique<Session>(tp->platform());
  s->viewer.load_help_file();
  HelpKey hot(s->viewer);
  s->ui.keys.set_hot_keys(&hot);
  const VideoMemory before = video();
  s->context.set_help_context(2);
  // The key wait passes F1 to the handler, the viewer opened there reads Esc and returns, and the
  // same get_key call then delivers 'x'.
  keys.push(kF1);
  keys.push(kEsc);
  keys.push_char('x');
  EXPECT_EQ(s->ui.keys.get_key(), 'x');
  // Row 1 holds the clock, which the key wait keeps current.
  for (int y = 2; y <= 25; ++y) EXPECT_EQ(row(y), test::row_text(before, y)) << "row " << y;
  // The handler is a local variable, while the session lives until the fixture is destroyed, so
  // the pointer is taken back first.
  s->ui.keys.set_hot_keys(nullptr);
}

TEST_F(HelpViewerTest, NoHelpAtTheStartUpContext) {
  install(help_file(test::simple_pages(3)));
  // The file is loaded and present, so it is the page number 64 that makes show_help return before
  // it reads a key.
  ASSERT_TRUE(show(64, {plain_key('x')}));
  EXPECT_EQ(keys.pending(), 1u) << "the key stays unread";
}

TEST_F(HelpViewerTest, AMissingHelpFileIsReportedOnceAndOffersNoHelp) {
  s = std::make_unique<Session>(tp->platform());
  EXPECT_THROW(s->viewer.load_help_file(), ScriptExhausted) << "the message waits for a key";
  bool found = false;
  // Stops at row 24 because the second line of the message is read from row y + 1.
  for (int y = 1; y <= 24; ++y) {
    if (row(y).find(" BYTELORE.HLP not present! ") != std::string::npos) {
      found = true;
      EXPECT_NE(row(y + 1).find(" Help WILL NOT be available. "), std::string::npos);
    }
  }
  EXPECT_TRUE(found) << test::screen_dump(video());

  s = std::make_unique<Session>(tp->platform());
  // This key answers the message, so that loading returns this time.
  keys.push_char(' ');
  s->viewer.load_help_file();
  EXPECT_FALSE(s->viewer.help_present());
  EXPECT_FALSE(s->ui.keyhelp.help_present());
  s->context.set_help_context(2);
  keys.push_char('x');
  s->viewer.show_help();
  EXPECT_EQ(keys.pending(), 1u) << "F1 does nothing";
  s->ui.messages.show_keyhelp("F1-Help ESC-eXit");
  // With no help file the F1 entry is dropped and the line begins with ESC. The literal is split
  // because the 'e' would otherwise count as a hex digit of \x10.
  EXPECT_EQ(row(25, 1, 9), "ESC\x10" "eXit\xB3");
}

TEST_F(HelpViewerTest, WithoutAHelpFileBesideTheProgramItIsLookedForInTheStartDirectory) {
  tp->dir->write("HELP/BYTELORE.HLP", help_file(test::simple_pages(2)));
  // The directory is changed before the session exists, so that the search list is built with it.
  ASSERT_EQ(tp->dos().set_current_directory("C:\\HELP"), DosError::none);
  s = std::make_unique<Session>(tp->platform());
  s->viewer.load_help_file();
  EXPECT_TRUE(s->viewer.help_present());
  EXPECT_EQ(s->files.found_path, "C:\\HELP\\BYTELORE.HLP");
  EXPECT_EQ(s->viewer.pages().last_page, 1);
}

// Broken help files: the viewer shows what it can and stays inside its tables.
TEST_F(HelpViewerTest, BadHelpFilesAreShownAsFarAsTheyGo) {
  std::string many_leaves = "1 Leaves";
  for (int i = 1; i <= 45; ++i) many_leaves += "\nleaf " + std::to_string(i) + "\x14";
  // The fixed seed gives the same garbage on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::string garbage;
  for (int i = 0; i < 20000; ++i) {
    // About one byte in 40 each becomes a form feed, a line end or a leaf mark, so the garbage
    // splits into many pages, lines and leaves.
    const int r = static_cast<int>(rng() % 40);
    garbage += r == 0 ? '\f' : r == 1 ? '\n' : r == 2 ? '\x14' : static_cast<char>(rng());
  }
  const std::string whole = help_file({"0 Index", numbered_page("1 Cut", 30)});
  const struct {
    const char* name;
    std::string bytes;
    char last_page;  // shown for 'z'; 0: whatever the garbage gives
  } cases[] = {
      {"60 pages", help_file(test::simple_pages(60)), 'Z'},
      {"45 leaves", help_file({"0 Index", many_leaves}), '1'},
      {"no body", help_file({"0 Index", "1 Empty", "2 Empty too"}), '2'},
      {"long lines",
       help_file({"0" + std::string(10000, 'T'), "1" + std::string(10000, 'b') + "\n" + std::string(10000, 'c')}),
       '1'},
      {"truncated", whole.substr(0, whole.size() - 100), '1'},
      {"garbage", garbage, 0},
      {"garbage after a marker", "\f\r\n" + garbage, 0},
  };
  // The closing 'z' asks for a page past the end, which brings up the last page, whatever the
  // earlier keys did; last_page is compared with that.
  const std::vector<KeyEvent> wander = {kEnd,  kDown, kUp, kHome, kDown, kPgDn, kPgDn, plain_key('Z'),
                                        plain_key('0'), kPgUp, plain_key('9'), kEnd, kDown, plain_key('z')};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    install(c.bytes);
    // A true result without Esc means that the viewer found nothing to show, so there is no frame
    // to check.
    if (!show(1, wander)) {
      EXPECT_GT(bottom_row(), top_row());
      if (c.last_page) {
        EXPECT_EQ(title()[12], c.last_page);
      }
    }
    std::vector<KeyEvent> leave = wander;
    leave.push_back(kEsc);
    EXPECT_TRUE(show(1, leave)) << "Esc leaves, or there was nothing to show";
  }
}

TEST_F(HelpViewerTest, APageOfMoreThanFortyLeavesShowsFortyOfThem) {
  std::string page = "1 Leaves";
  for (int i = 1; i <= 45; ++i) page += "\nleaf " + std::to_string(i) + "\x14";
  install(help_file({"0 Index", page}));
  // Of the 45 one-line leaves the last five are dropped: End stops at leaf 40, and Down from there
  // beeps as at a real end.
  ASSERT_FALSE(show(1, {kEnd}));
  EXPECT_EQ(label(), more_label(40, 40));
  EXPECT_EQ(row(top_row() + 1, 4, 11), "leaf 40 ");
  ASSERT_FALSE(show(1, {kEnd, kDown}));
  EXPECT_EQ(new_beeps(), 1);
}

}  // namespace
}  // namespace bl
