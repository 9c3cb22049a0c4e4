/*
 * Checks how the viewer's current file is opened, closed, named and locked, and what the page
 * title, the info panel and the message box show of it. Fixture tests put real files into the test
 * platform's directory, set data path and file name in the settings and call open_file, then look
 * at the file object, the title or the screen. Plain tests call the naming and title functions
 * directly. Keys are queued, so the key that answers a message box has to be pushed before the
 * call that shows it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <iterator>

#include "platform/cp437.h"
#include "viewer/file_operations_fixture.h"

namespace bl {
namespace {

using test::row_glyphs;
using test::row_text;

struct CurrentFileTest : test::FileOperationsTest {
  void open(const std::string& data_path, const std::string& name) {
    settings.data_path = data_path;
    settings.file_name = name;
    files.open_file();
  }
  // Cuts the path out by position: the lead is 8 bytes in code page 437, so the path starts at
  // index 8 and runs to the first " ├". The result is empty when that mark is absent.
  std::string title_path() const {
    // The title behind "┤ FILE═►" up to " ├".
    const std::string t = page_window.title;
    const size_t end = t.find(cp437(" ├"));
    return end == std::string::npos ? "" : t.substr(8, end - 8);
  }
};

TEST_F(CurrentFileTest, OpensTheNameInTheDataPath) {
  tp->dir->write("data.txt", "0123456789");
  tp->dir->write("work/a.b", "");
  int opened = 0;  // what belongs to the file outside it is reset at each opening
  files.on_opened = [&] { ++opened; };
  // The directory iterator holds a descriptor of its own while it counts. Both counts include it,
  // so it cancels out in the comparison at the end.
  const auto open_descriptors = [] {
    const std::filesystem::directory_iterator fds("/proc/self/fd");
    return std::distance(begin(fds), end(fds));
  };
  const auto before = open_descriptors();
  open("C:\\", "data.txt");
  ASSERT_TRUE(file.is_open());
  EXPECT_EQ(settings.file_name, "DATA.TXT");
  EXPECT_EQ(file.full_path(), "C:\\DATA.TXT");
  EXPECT_EQ(file.file_size(), 10);
  EXPECT_EQ(file.loaded_offset(), kNoPage);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(file.backup_name(), "C:\\DATA.BK!");

  // Opened over the first file with no close between, so the descriptor count at the end also
  // shows that the first file's handle was let go.
  open("C:\\WORK", "a.b");
  ASSERT_TRUE(file.is_open());
  EXPECT_EQ(file.full_path(), "C:\\WORK\\A.B");
  EXPECT_EQ(file.backup_name(), "C:\\WORK\\A.BK!");
  EXPECT_EQ(file.file_size(), 0);

  files.close_file();
  EXPECT_FALSE(file.is_open());
  // The handle and the journal's lock go: the descriptors are those before any opening.
  EXPECT_EQ(open_descriptors(), before) << "close_file left the handle or the journal open";
}

TEST(BackupName, ReplacesTheLastExtensionOfThePath) {
  // The last dot counts wherever it stands in the path: in C:\V1.0\README it is the directory's,
  // and all behind it goes. With no dot, or with one only at the very start as in .PROFILE, the
  // ending is added. A name that already ends in .BK! comes back as itself.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\WORK\\DATA.TXT", "C:\\WORK\\DATA.BK!"},
      {"C:\\WORK\\README", "C:\\WORK\\README.BK!"},
      {"C:\\V1.0\\README", "C:\\V1.BK!"},
      {"C:\\WORK\\ARCHIVE.BK!", "C:\\WORK\\ARCHIVE.BK!"},
      {".PROFILE", ".PROFILE.BK!"},
      {"C:\\A.", "C:\\A.BK!"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(backup_name(path), expected) << path;
}

TEST_F(CurrentFileTest, TitleLosesTheTailOfALongerEarlierPath) {
  tp->dir->write("longdir/deeper/data.txt", "x");
  tp->dir->write("b.txt", "y");
  open("C:\\LONGDIR\\DEEPER", "data.txt");
  EXPECT_EQ(title_path(), "C:\\LONGDIR\\DEEPER\\DATA.TXT");
  open("C:\\", "b.txt");
  // The title has 73 characters: 8 of lead, 8 for C:\B.TXT and 2 for the closing mark make 18, and
  // 55 line characters fill the rest. Without that fill the end of the longer path would still
  // show.
  const std::string expected = cp437("┤ FILE═\x10") + "C:\\B.TXT" + cp437(" ├") + std::string(73 - 18, '\xC4');
  EXPECT_EQ(page_window.title, expected);
}

TEST(PageTitle, ALongPathShowsItsEndWithinTheTitle) {
  PageWindow w;
  const std::string path = "C:\\" + std::string(50, 'D') + "\\" + std::string(8, 'N') + "\\FILENAME.EXT";
  // 62 is the room for a path: 73 less the lead of 8, the mark of 2 and one line character. This
  // path has 75, so it shrinks to "..." and its last 59.
  ASSERT_GT(path.size(), 62u);
  rewrite_page_title(w.title, path);
  ASSERT_EQ(w.title.size(), 73u);
  EXPECT_EQ(w.title.substr(0, 11), cp437("┤ FILE═\x10") + "...");
  const std::string tail = path.substr(path.size() - 59) + cp437(" ├") + "\xC4";
  EXPECT_EQ(w.title.substr(73 - tail.size()), tail);

  // 62 characters still fit whole, with one "─" behind.
  const std::string fits = "C:\\" + std::string(59, 'X');
  rewrite_page_title(w.title, fits);
  EXPECT_EQ(w.title, cp437("┤ FILE═\x10") + fits + cp437(" ├─"));

  // Room kept at the end (for a large file's offset) and a host name share what is left;
  // the title keeps its 73 characters.
  struct Case {
    std::string host;
    size_t reserve;
    std::string text;  // behind "┤ FILE═►", before the "─" run
  };
  // With 24 kept free the path has 62 - 24 = 38 places: the dots and 35 characters. The host name
  // of 21 characters is cut to 20, and with 5 characters of joining marks it takes 25, leaving the
  // path 37 without a reserve and 13 with one.
  const Case cases[] = {
      {"", 24, "..." + fits.substr(fits.size() - 35) + cp437(" ├")},
      {"Quarterly Report.text", 0,
       "..." + fits.substr(fits.size() - 34) + cp437(" ├─┤ ") + "...terly Report.text" + cp437(" ├")},
      {"Quarterly Report.text", 24,
       "..." + fits.substr(fits.size() - 10) + cp437(" ├─┤ ") + "...terly Report.text" + cp437(" ├")},
  };
  for (const Case& c : cases) {
    rewrite_page_title(w.title, fits, c.host, c.reserve);
    ASSERT_EQ(w.title.size(), 73u) << c.host << " " << c.reserve;
    EXPECT_EQ(w.title.substr(8, c.text.size()), c.text) << c.host << " " << c.reserve;
    EXPECT_EQ(w.title.substr(8 + c.text.size()), std::string(65 - c.text.size(), '\xC4'))
        << c.host << " " << c.reserve;
  }
}

TEST_F(CurrentFileTest, FailedOpenLeavesNoFileAndSaysWhichPath) {
  tp->dir->write("good.txt", "abc");
  open("C:\\", "good.txt");
  ASSERT_TRUE(file.is_open());
  const std::string title = page_window.title;

  tp->keyboard.push_char(' ');  // answers the message box
  open("C:\\", "missing.txt");
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(file.file_size(), 0);
  // The failed open closes the earlier file but leaves its path, backup name and title standing,
  // so a path alone does not tell that a file is open; is_open() does.
  EXPECT_EQ(file.full_path(), "C:\\GOOD.TXT");
  EXPECT_EQ(file.backup_name(), "C:\\GOOD.BK!");
  EXPECT_EQ(page_window.title, title);
  EXPECT_EQ(tp->speaker.beeps, 1);
  // The message box was shown over row 21 and is gone again; the last frame shows it.
  EXPECT_NE(row_text(tp->console.last_presented, 21).find(" Invalid File Name! - C:\\MISSING.TXT "),
            std::string::npos)
      << row_glyphs(tp->console.last_presented, 21);
}

// What can be read but not written opens read-only; what cannot be read without
// blocking (a fifo) is refused like a missing name.
TEST_F(CurrentFileTest, OpensReadOnlyWhatMayNotBeWritten) {
  struct Case {
    const char* name;
    bool opens, read_only;
  };
  const auto ro = tp->dir->write("ro.txt", "keep");
  ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
  tp->dir->write("rw.txt", "free");
  // Opening a fifo for reading normally waits until some process opens it for writing, so a plain
  // open here would hang the test.
  ASSERT_EQ(mkfifo((tp->dir->path() / "pipe").c_str(), 0666), 0);
  // rw.txt comes again at the end to show that neither the read-only state nor the refusal before
  // it carries over to the next opening.
  const Case cases[] = {{"rw.txt", true, false}, {"ro.txt", true, true}, {"pipe", false, false},
                        {"rw.txt", true, false}};
  for (const Case& c : cases) {
    if (!c.opens) tp->keyboard.push_char(' ');  // answers the message box
    open("C:\\", c.name);
    EXPECT_EQ(file.is_open(), c.opens) << c.name;
    EXPECT_EQ(file.read_only(), c.read_only) << c.name;
    EXPECT_EQ(file.file_size(), c.opens ? 4 : 0) << c.name;
    if (!c.opens) continue;
    files.show_file_info();
    EXPECT_EQ(row_glyphs(ui.video, 6, 19, 39), c.read_only ? "Size═►4  (read-only)░" : "Size═►4░░░░░░░░░░░░░░")
        << c.name;
  }
  EXPECT_EQ(tp->speaker.beeps, 1) << "only the fifo was refused";
}

// Aliases hold "~": a path with one stays whole on the message's one line (row 21).
TEST_F(CurrentFileTest, PathWithTildeStaysOnItsMessageLine) {
  tp->dir->write("bl-window-dir/other.txt", "");
  tp->dir->write("Long Name Here.text", "");
  struct Case {
    const char* data_path;
    const char* name;
    const char* line;
  };
  const Case cases[] = {
      {"C:\\BL-WIN~1", "nothere.bin", " Invalid File Name! - C:\\BL-WIN~1\\NOTHERE.BIN "},
      {"C:\\", "a~b~c.txt", " Invalid File Name! - C:\\A~B~C.TXT "},
  };
  for (const Case& c : cases) {
    tp->keyboard.push_char(' ');
    tp->clock.advance_ms(1000);  // the screen is shown again at the message's key wait
    open(c.data_path, c.name);
    EXPECT_FALSE(file.is_open()) << c.name;
    const VideoMemory& shown = tp->console.last_presented;
    const std::string line(c.line);
    EXPECT_EQ(row_text(shown, 21, 3, 2 + static_cast<int>(line.size())), line) << row_glyphs(shown, 21);
    EXPECT_EQ(row_glyphs(shown, 20, 2, 2), "┌") << "one line: the frame's top is row 20";
    EXPECT_EQ(row_glyphs(shown, 22, 2, 2), "└") << "one line: the frame's bottom is row 22";
  }
}

TEST(MessageWithPath, LongPathsKeepTheirEndAndTheLineFits) {
  const std::string long_path = "C:\\" + std::string(70, 'P') + "\\END.TXT";
  const std::string line = line_with_path(" Invalid File Name! - ", long_path, " ~");
  // 77 characters are shown, and the closing ~ marks the line's end. The text before the path
  // takes 22 and the ending 2, which leaves 54 for the path of 81: the dots and its last 51.
  EXPECT_EQ(line.size(), 77u + 1);
  EXPECT_EQ(line.substr(0, 25), " Invalid File Name! - ...");
  EXPECT_EQ(line.substr(line.size() - 10), "\\END.TXT ~");
  EXPECT_EQ(line_with_path(" File ", "C:\\A.BK!", " erased. ~"), " File C:\\A.BK! erased. ~");
}

// The page is made stale by the operations that change the file, never by its callers;
// reading the file or touching only its stamp leaves it loaded.
TEST_F(CurrentFileTest, EveryChangeOfTheFileMakesThePageStaleAndNothingElseDoes) {
  tp->dir->write("data.bin", std::string(1000, 'a'));
  open("C:\\", "data.bin");
  ASSERT_TRUE(file.is_open());
  struct Case {
    const char* what;
    std::function<void()> act;
    bool stale;
  };
  // The order matters, since the cases work on one file in turn: the edit in memory gives
  // write_page its changed byte, and after the cut to 900 the insertion makes 905 bytes and the
  // deletion takes the same 5 zeros out again.
  const Case cases[] = {
      {"read_at", [&] { uint8_t b[4]; (void)file.read_at(0, b, 4); }, false},
      {"stamp", [&] { (void)file.set_stamp(file.stamp().value); }, false},
      {"refresh_size", [&] { (void)file.refresh_size(); }, false},
      {"edit in memory", [&] { EXPECT_EQ(file.set_page_byte(0, 'b'), DosError::none); }, false},
      {"write_page", [&] { EXPECT_EQ(file.write_page().outcome, PageWrite::written); }, true},
      {"set_size", [&] { EXPECT_EQ(file.set_size(900), DosError::none); }, true},
      {"insert", [&] { EXPECT_EQ(file.insert_zeros(10, 5).result, MoveResult::done); }, true},
      {"delete", [&] { EXPECT_EQ(file.delete_bytes(10, 5).result, MoveResult::done); }, true},
      {"empty change", [&] { CurrentFile::Change c(file, ChangeKind::replace, "nothing"); }, true},
  };
  for (const Case& c : cases) {
    // A page with an unwritten edit must not be loaded afresh: that would throw away the 'b' that
    // write_page is to write.
    if (!file.page_modified()) file.load_page();
    ASSERT_TRUE(file.page_loaded()) << c.what;
    c.act();
    EXPECT_EQ(file.page_loaded(), !c.stale) << c.what;
  }
  EXPECT_EQ(file.file_size(), 900);
  // Cached writes reach the host file at a key wait; without this call the read below could see
  // older bytes.
  tp->dos().at_key_wait();
  EXPECT_EQ(tp->dir->read("data.bin"), "b" + std::string(899, 'a'));
}

TEST_F(CurrentFileTest, PanelShowsTheFileOnlyWhileOneIsOpen) {
  const auto host = tp->dir->write("empty.bin", "");
  // 15 June 2003, 12:34 local time: the year shows with two digits, as 03 (never 103).
  std::tm tm{};
  // tm counts years from 1900 and months from 0, so 103 and 5 are June 2003; -1 in tm_isdst leaves
  // it to mktime to find out whether summer time applies.
  tm.tm_year = 103;
  tm.tm_mon = 5;
  tm.tm_mday = 15;
  tm.tm_hour = 12;
  tm.tm_min = 34;
  tm.tm_isdst = -1;
  const timeval times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
  ASSERT_EQ(utimes(host.c_str(), times), 0);

  const VideoMemory& v = ui.video;
  // With no file open the panel has only the data path, and rows 5 to 8 are shading from column 2
  // to 78, which is 77 characters.
  files.show_file_info();
  EXPECT_EQ(row_glyphs(v, 4, 9, 23), "Data Path═►C:\\░");
  std::string shading;
  for (int i = 0; i < 77; ++i) shading += "░";
  for (int row = 5; row <= 8; ++row) EXPECT_EQ(row_glyphs(v, row, 2, 78), shading) << "row " << row;

  open("C:\\", "empty.bin");
  ASSERT_TRUE(file.is_open());
  files.show_file_info();
  EXPECT_EQ(row_glyphs(v, 5, 14, 33), "File Name═►EMPTY.BIN");
  EXPECT_EQ(row_glyphs(v, 6, 19, 25), "Size═►0");
  EXPECT_EQ(row_glyphs(v, 7, 19, 33), "Date═►06-15-03░");
  EXPECT_EQ(row_glyphs(v, 8, 19, 29), "Time═►12:34");
  EXPECT_EQ(row_glyphs(v, 8, 30, 30), "░");
}

// Two BYTELOREs on one file: the second opens it read-only and says why.
TEST_F(CurrentFileTest, ASecondOpeningWhileTheFirstHoldsTheFileIsReadOnly) {
  tp->dir->write("data.txt", "0123456789");
  open("C:\\", "data.txt");
  ASSERT_TRUE(file.is_open());
  EXPECT_FALSE(file.read_only());
  CurrentFile second(ui.platform.dos);
  second.set_journal_setup(JournalSetup{tp->state_files.get(), {}, {}, {}});
  ASSERT_EQ(second.open("C:\\DATA.TXT", "DATA.TXT"), DosError::none);
  EXPECT_TRUE(second.read_only());
  EXPECT_TRUE(second.locked_by_another());
  second.close();
  // The first lets go of the file only here. The second was closed before, so its next opening
  // decides anew whether it may write.
  files.close_file();
  ASSERT_EQ(second.open("C:\\DATA.TXT", "DATA.TXT"), DosError::none);
  EXPECT_FALSE(second.read_only()) << "free again once the first closed it";
}

}  // namespace
}  // namespace bl
