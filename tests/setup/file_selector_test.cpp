// The file selector: directory scans, the pick list's pages, the file list and the walk
// through drives and directories, on real directory trees.
#include "setup/file_selector.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/cp437.h"
#include "selector_fixture.h"

namespace bl::test {
namespace {

namespace fs = std::filesystem;

std::string glyphs_of(const VideoMemory& v, int y, int from, int to) { return row_glyphs(v, y, from, to); }

// The last argument of scan_directory is the first index to fill. With 1 the entry KEEP survives
// and the count of 7 includes it beside the six files; with 0 the table is replaced from the
// start. In byte order digits come before letters and "_" (5Fh) comes after "Z" (5Ah).
TEST_F(SelectorTest, ScanSortsByByteOrderAndKeepsEntriesBeforeTheFirstIndex) {
  for (const char* name : {"zeta.txt", "alpha.txt", "Beta.txt", "_x.txt", "1.txt", "a b.txt"}) tp->dir->write(std::string("d/") + name, "x");
  fs::create_directories(tp->dir->path() / "d/sub");
  ASSERT_EQ(tp->dos().set_current_directory("C:\\D"), DosError::none);

  selector.entries = {"KEEP"};
  const auto files_only = selector.scan_directory("*.*", false, 1);
  EXPECT_EQ(files_only.count, 7);
  EXPECT_FALSE(files_only.overflow);
  EXPECT_EQ(selector.entries, (std::vector<std::string>{"KEEP", "1.TXT", "AB~1.TXT", "ALPHA.TXT", "BETA.TXT",
                                                        "ZETA.TXT", "_X.TXT"}));

  const auto directories = selector.scan_directory("*.*", true, 0);
  EXPECT_EQ(selector.entries, (std::vector<std::string>{".", "..", "SUB"}));
  EXPECT_EQ(directories.count, 3);
  EXPECT_EQ(ui.messages.action_depth, 0) << "the Read Directory box is closed again";
}

TEST_F(SelectorTest, ScanStopsAtTheTableLimitAndFlagsIt) {
  // Ten files more than the table holds, so the scan has to stop early; the entries it kept are
  // still sorted.
  make_files("big", FileSelector::kMaxEntries + 10);
  ASSERT_EQ(tp->dos().set_current_directory("C:\\BIG"), DosError::none);
  const auto full = selector.scan_directory("*.*", false, 0);
  EXPECT_EQ(full.count, FileSelector::kMaxEntries);
  EXPECT_TRUE(full.overflow);
  EXPECT_TRUE(std::is_sorted(selector.entries.begin(), selector.entries.end()));

  fs::remove(tp->dir->path() / "big/F0000.TXT");
  // Together with the line above this removes F0000 to F0009, ten files, which leaves exactly
  // kMaxEntries. The last round names F0000 again, and fs::remove merely returns false for a file
  // that is gone.
  for (int i = 1; i < 11; ++i) fs::remove(tp->dir->path() / ("big/F000" + std::to_string(i % 10) + ".TXT"));
  const auto exact = selector.scan_directory("*.*", false, 0);
  EXPECT_EQ(exact.count, FileSelector::kMaxEntries);
  EXPECT_TRUE(exact.overflow) << "exactly 2048 entries count as full";
}

TEST_F(SelectorTest, PageItemsAndTitle) {
  selector.entries = {"A.TXT", "LONGNAME.EXT"};
  // Each name is padded to 12 characters, the longest 8.3 name, with a blank on both sides, and
  // "~" ends the item. Equal widths keep the columns of the list aligned.
  EXPECT_EQ(selector.build_page_items(0), " A.TXT        ~ LONGNAME.EXT ~");

  const std::string prefix = cp437("╡ PICK LIST - ");
  ASSERT_EQ(tp->dos().set_current_directory("C:\\"), DosError::none);
  std::string title = selector.build_pick_title();
  EXPECT_EQ(title.size(), 73u);
  // cp437() yields one byte per glyph, so sizes are screen columns. The prefix takes 14, "C:\" and
  // " ╞" take 5, and 54 double lines fill the title up to 73.
  EXPECT_EQ(title, prefix + "C:\\" + cp437(" ╞") + std::string(73 - prefix.size() - 5, '\xCD'));

  // The deepest path DOS has, 64 characters: the title is cut to 74 and loses " ╞".
  const std::string deep = "aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff/ggggggg";
  fs::create_directories(tp->dir->path() / deep);
  ASSERT_EQ(tp->dos().set_current_directory("C:\\" + deep), DosError::none);
  const std::string path = tp->dos().current_directory();
  ASSERT_EQ(path.size(), 64u);
  title = selector.build_pick_title();
  // Behind the 14-character prefix 60 of the path's 64 characters fit, so the last four are cut
  // off.
  EXPECT_EQ(title, prefix + path.substr(0, 74 - prefix.size()));
}

// Cursor keys are queued as negated scan codes, characters as they are. waits holds the screen at
// each key wait, so waits[0] is the list before the first key and waits[i] the one after key i.
TEST_F(SelectorTest, EightyFilesInPagesOfSeventyFiveAndFive) {
  make_files("many", 80);
  settings.data_path = "C:\\MANY";
  // First page, PgUp (nothing), PgDn, PgDn (nothing), Enter on the last page's 3rd.
  keys({-scan::PgUp, -scan::PgDn, -scan::PgDn, -scan::Right, -scan::Right, kEnter});
  ASSERT_TRUE(selector.select_file());
  EXPECT_EQ(settings.file_name, "F0077.TXT");
  ASSERT_EQ(waits.size(), 6u);

  const WindowDesc& w = selector.pick_window;
  EXPECT_EQ(w.rows, 1) << "the last page";
  EXPECT_EQ(w.x, 2);
  EXPECT_EQ(w.y, 6);
  // Screens 0 and 1 are the first page before and after PgUp, which has no page to go back to.
  // Items are 15 columns apart, so the fifth of a row begins at 4 + 4 * 15 = 64.
  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(row_text(waits[i], 21, 4, 12), "F0070.TXT") << "15 rows of five";
    EXPECT_EQ(row_text(waits[i], 21, 64, 72), "F0074.TXT");
    EXPECT_EQ(screen_dump(waits[i]).find("F0075"), std::string::npos);
    EXPECT_EQ(glyphs_of(waits[i], 22, 42, 78), "═╡ Select the desired FILE to View ╞╛")
        << "the prompt ends at the right edge";
  }
  // Screens 2 and 3 are the last page before and after the second PgDn. Two steps to the right
  // then put the bar on its third file, F0077.
  for (int i : {2, 3}) {
    EXPECT_EQ(item(waits[i], w, 1), "F0075.TXT");
    EXPECT_EQ(item(waits[i], w, 5), "F0079.TXT");
  }
}

// Exactly two full pages: PgDn on the last one stays there, PgUp from the second page
// goes back to the first.
TEST_F(SelectorTest, PageKeysOnTwoFullPages) {
  make_files("two", 150);
  settings.data_path = "C:\\TWO";
  // The screens are page one, page two, page two again and page one. The final Enter takes the
  // first file because the bar is on item 1 after the page change.
  keys({-scan::PgDn, -scan::PgDn, -scan::PgUp, kEnter});
  ASSERT_TRUE(selector.select_file());
  ASSERT_EQ(waits.size(), 4u);
  const WindowDesc& w = selector.pick_window;
  for (int i : {1, 2}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(item(waits[i], w, 1), "F0075.TXT");
    EXPECT_EQ(item(waits[i], w, 75), "F0149.TXT");
  }
  EXPECT_EQ(item(waits[3], w, 1), "F0000.TXT");
  EXPECT_EQ(settings.file_name, "F0000.TXT");
}

TEST_F(SelectorTest, SevenFilesFillTheFirstRowWithFive) {
  make_files("seven", 7);
  settings.data_path = "C:\\SEVEN";
  keys({kEsc});
  EXPECT_FALSE(selector.select_file());
  const WindowDesc& w = selector.pick_window;
  EXPECT_EQ(w.rows, 2);
  // The frame adds one column on each side: 73 + 2 = 75.
  EXPECT_EQ(w.width, 75) << "the 73-character title sets the width";
  for (int n = 1; n <= 7; ++n) EXPECT_EQ(item(last_wait(), w, n), "F000" + std::to_string(n - 1) + ".TXT") << n;
  EXPECT_EQ(settings.file_name, "") << "Esc chooses nothing";
}

// A short alias holds a "~", which must neither split the item nor widen the window.
TEST_F(SelectorTest, AliasWithTildeIsOneItemShownAsItIs) {
  for (const char* name : {"a b.txt", "c.txt"}) tp->dir->write(std::string("odd/") + name, "x");
  settings.data_path = "C:\\ODD";
  keys({-scan::Right, kEnter});
  ASSERT_TRUE(selector.select_file());
  ASSERT_EQ(waits.size(), 2u) << "the list was shown, not the too-wide error";
  const WindowDesc& w = selector.pick_window;
  EXPECT_EQ(w.width, 75);
  EXPECT_EQ(item(waits[0], w, 1), "AB~1.TXT");
  EXPECT_EQ(item(waits[0], w, 2), "C.TXT");
  EXPECT_EQ(settings.file_name, "C.TXT");
}

// With nothing to pick, the selector returns true without asking and the file name set before
// stays as it is.
TEST_F(SelectorTest, EmptyDirectoryReturnsAtOnce) {
  fs::create_directories(tp->dir->path() / "empty");
  settings.data_path = "C:\\EMPTY";
  settings.file_name = "OLD.TXT";
  EXPECT_TRUE(selector.select_file());
  EXPECT_TRUE(waits.empty()) << "no window, no key";
  EXPECT_EQ(settings.file_name, "OLD.TXT");
}

TEST_F(SelectorTest, DelClosesTheCurrentFileWhereverTheBarIs) {
  make_files("d", 3);
  settings.data_path = "C:\\D";
  settings.file_name = "F0000.TXT";
  files.open_file();
  ASSERT_TRUE(file.is_open());
  // Right moves the bar to F0001, yet Del acts on the open file F0000: it is closed, the name is
  // cleared and the list ends with true.
  keys({-scan::Right, -scan::Del});
  EXPECT_TRUE(selector.select_file());
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(settings.file_name, "");
}

TEST_F(SelectorTest, OverflowIsReportedBeforeTheList) {
  make_files("big", FileSelector::kMaxEntries + 1);
  settings.data_path = "C:\\BIG";
  // The blank answers the overflow message, and only then does Enter reach the list, where it
  // takes the first file.
  keys({' ', kEnter});
  EXPECT_TRUE(selector.select_file());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], " There are more that 512 files in this directory - excess bypassed.~");
  EXPECT_EQ(settings.file_name, "F0000.TXT");
}

TEST_F(SelectorTest, FileListOfADirectoryThatIsGoneSaysSo) {
  settings.data_path = "C:\\GONE";
  keys({' '});
  EXPECT_FALSE(selector.select_file());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], " Unable to read the directory C:\\GONE~");
}

// The walk: the drive window first (Enter keeps C:), then one pick list per directory.
struct WalkTest : SelectorTest {
  // "A/B" creates A in the root and B inside it, so the root has four folders and one of them
  // leads a level deeper.
  WalkTest() {
    for (const char* d : {"DOS", "A/B", "$FIRST", "UTIL"}) fs::create_directories(tp->dir->path() / d);
  }
  // The names the walk showed on the screen of a key wait, in item order (one row).
  std::vector<std::string> shown(size_t wait) const {
    std::vector<std::string> out;
    for (int n = 1; n <= 5; ++n)
      if (const std::string name = item(waits[wait], selector.pick_window, n); !name.empty()) out.push_back(name);
    return out;
  }
};

TEST_F(WalkTest, RootHasNoDotLabelsAndAcceptPathHasNoHotLetter) {
  // The first Enter keeps the drive and the second takes "accept path", where the bar starts.
  // Screen 1 is thus the root's list; "$FIRST" leads its folders because "$" (24h) sorts before
  // the letters.
  keys({kEnter, kEnter});
  ASSERT_TRUE(selector.select_data_path(menu));
  EXPECT_EQ(selector.work_path, "C:\\");
  EXPECT_EQ(shown(1), (std::vector<std::string>{"accept path", "$FIRST", "A", "DOS", "UTIL"}));
  // Places count from 1: "accept path" is item 1 and has no hot letter, so a typed "A" goes to the
  // folder A. DOS is item 4.
  EXPECT_EQ(ui.windows.hot_pos[1], 0);
  EXPECT_EQ(ui.windows.hot_char[4], 'D');
  // The path beside the menu, on the Data path line, over dots to column 78.
  EXPECT_EQ(glyphs_of(waits[1], 4, 20, 24), "C:\\··");
  EXPECT_EQ(glyphs_of(waits[1], 4, 78, 78), "·");
  EXPECT_EQ(attr_at(waits[1], 20, 4), 0xF8) << "the Background colours reversed";
}

TEST_F(WalkTest, DotLabelsFollowTheirPlacesAndLeadUp) {
  struct Case {
    const char* what;
    std::initializer_list<int> keys;  // after the drive window
    const char* path;
  };
  // A letter moves the bar to the folder and Enter goes into it. In the new list one step right is
  // the root entry and two steps are the parent; the last Enter accepts the path reached.
  const Case cases[] = {
      {"into DOS, then .. <parent>", {'D', kEnter, -scan::Right, -scan::Right, kEnter, kEnter}, "C:\\"},
      {"into A, B, then .. <parent>", {'A', kEnter, 'B', kEnter, -scan::Right, -scan::Right, kEnter, kEnter}, "C:\\A"},
      {"into A, B, then . <root dir>", {'A', kEnter, 'B', kEnter, -scan::Right, kEnter, kEnter}, "C:\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    waits.clear();
    reads_seen = -1;
    // The walk changes the current directory, so each case has to start from the root again.
    ASSERT_EQ(tp->dos().set_current_directory("C:\\"), DosError::none);
    keys({kEnter});
    keys(c.keys);
    ASSERT_TRUE(selector.select_data_path(menu));
    EXPECT_EQ(selector.work_path, c.path);
  }
  // The last screen is the root's list before the final Enter. The one before it is the list of
  // C:\A\B, which has no subfolders and so shows just the three fixed entries.
  EXPECT_EQ(shown(waits.size() - 2), (std::vector<std::string>{"accept path", ". <root dir>", ".. <parent>"}));
}

TEST_F(WalkTest, ANameBeforeTheDotShiftsTheLabels) {
  fs::create_directories(tp->dir->path() / "DOS/$TMP");
  // "." comes third and is labelled as the parent, so it leads up.
  keys({kEnter, 'D', kEnter, -scan::Right, -scan::Right, kEnter, kEnter});
  ASSERT_TRUE(selector.select_data_path(menu));
  EXPECT_EQ(shown(3), (std::vector<std::string>{"accept path", "$TMP", ".. <parent>", ".."}));
  EXPECT_EQ(selector.work_path, "C:\\");
}

TEST_F(WalkTest, EscAndPageKeys) {
  // The list of UTIL is first shown at the fourth wait. Del and PgDn add the fifth and sixth, and
  // Esc answers the sixth.
  keys({kEnter, 'U', kEnter, -scan::Del, -scan::PgDn, kEsc});
  EXPECT_FALSE(selector.select_data_path(menu));
  EXPECT_EQ(selector.work_path, "C:\\UTIL") << "Del and PgDn changed nothing";
  EXPECT_EQ(waits.size(), 6u) << "each of them showed the list again";
  EXPECT_EQ(tp->dos().current_directory(), "C:\\UTIL") << "the last directory shown stays current";

  keys({kEsc});
  EXPECT_FALSE(selector.select_data_path(menu)) << "Esc in the drive window";
  EXPECT_EQ(ui.windows.row_major_items, true) << "the row-wise layout is back";
}

TEST_F(WalkTest, DriveWindowShowsTheDrivesThatExist) {
  keys({kEsc});
  EXPECT_FALSE(selector.select_data_path(menu));
  const WindowDesc& d = selector.drive_window;
  EXPECT_EQ(d.x, 18);
  EXPECT_EQ(d.y, 3);
  EXPECT_EQ(d.count, 26);
  const VideoMemory& v = last_wait();
  // The 26 drives run down two columns of 13, so "a" shares a row with "n" and "c" with "p". A
  // capital letter marks a drive that exists.
  EXPECT_EQ(row_text(v, d.y + 1, d.x + 1, d.x + 7), " a   n ");
  EXPECT_EQ(row_text(v, d.y + 3, d.x + 1, d.x + 7), " C   p ") << "only C: exists";
  EXPECT_EQ(attr_at(v, d.x + 1, d.y + 3), d.bar_attr) << "the current drive was preselected";
}

// A folder deleted by another program while the walk shows it: the walk goes on in the
// nearest folder above it that is left, and says so.
TEST_F(WalkTest, AFolderThatVanishedLeavesTheWalkInTheNearestOneLeft) {
  struct Case {
    const char* what;
    const char* removed;              // once the second list is shown
    std::initializer_list<int> keys;  // after the drive window
    const char* message;
    const char* path;
  };
  const Case cases[] = {
      {"the chosen folder", "UTIL", {'U', kEnter, ' ', kEnter}, " The folder C:\\UTIL is gone:~ now in C:\\.~", "C:\\"},
      {"the folder shown and its parent", "A", {'A', kEnter, 'B', kEnter, kEnter, ' ', kEnter},
       " The folder C:\\A\\B is gone:~ now in C:\\.~", "C:\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(tp->dir->path() / "UTIL");
    fs::create_directories(tp->dir->path() / "A/B");
    ASSERT_EQ(tp->dos().set_current_directory("C:\\"), DosError::none);
    messages.clear();
    const int start = tp->keyboard.reads;
    // The folder is removed while a list still shows it, once a fixed number of keys has been
    // read. For UTIL that is two, the drive's Enter and the "U", so the next Enter chooses a
    // folder that is gone. The hook can run several times at the same count, since remove_all
    // accepts a missing path. It calls watch() itself so that screens go on being recorded.
    tp->keyboard.on_poll = [this, start, &c] {
      if (tp->keyboard.reads == start + 2 + (c.removed[0] == 'A' ? 1 : 0)) fs::remove_all(tp->dir->path() / c.removed);
      watch();
    };
    keys({kEnter});
    keys(c.keys);
    ASSERT_TRUE(selector.select_data_path(menu));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], c.message);
    EXPECT_EQ(selector.work_path, c.path);
  }
}

// More subfolders than one page holds: PgDn and PgUp page through them, so that every
// one can be chosen.
TEST_F(WalkTest, PgDnAndPgUpPageThroughManySubfolders) {
  // Numbers from 100 to 179 all have three digits, so byte order is also numeric order and the
  // page boundary can be predicted.
  for (int i = 0; i < 80; ++i) fs::create_directories(tp->dir->path() / ("MANY/D" + std::to_string(100 + i)));
  // Into MANY; PgDn shows the second page, whose first entry is chosen.
  keys({kEnter, 'M', kEnter, -scan::PgDn, -scan::PgUp, -scan::PgDn, kEnter, kEnter});
  ASSERT_TRUE(selector.select_data_path(menu));
  // accept path, "." and ".." and D100-D171 fill the first page of 75; D172 starts the next.
  EXPECT_EQ(selector.work_path, "C:\\MANY\\D172");
  ASSERT_GE(waits.size(), 6u);
  // Screens 0 to 3 are the drive window, the root, the root with the bar on MANY, and the first
  // page of MANY; 4 and 5 follow PgDn and PgUp.
  EXPECT_EQ(item(waits[4], selector.pick_window, 1), "D172") << "PgDn: the second page";
  EXPECT_EQ(item(waits[5], selector.pick_window, 1), "accept path") << "PgUp: the first again";
}

}  // namespace
}  // namespace bl::test
