/*
 * Drives the Edit menu from a scripted keyboard over real files and checks its return value, the
 * files on disk, the messages and the screen. A test opens a file, and run() queues the whole key
 * list before the menu starts, so a list holds the item letter, the keys for its field or submenu,
 * a key for each message box and last the key that leaves the menu. Edit mode itself is replaced
 * by a counter. on_disk() passes a key wait before it reads, so that cached writes are out. Faults
 * and a small disk are set once the file is open.
 */
#include "viewer/edit_menu.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "document/file_operations.h"
#include "support/typed_number_cases.h"
#include "document/file_stamp_text.h"
#include "viewer/global_modify.h"
#include "document/screen_background.h"
#include "viewer_fixture.h"

namespace bl::test {
namespace {

constexpr int kEsc = 0x1B, kEnter = 0x0D;

// Keys are plain characters or, as negative numbers, extended keys by scan code.
using Keys = std::vector<int>;

// The Edit menu on real files in C:\, with a recording stand-in for edit mode.
struct EditMenuTest : ViewerTest {
  // Members are built in the order they are declared: files takes background, and menu takes files
  // and modify, so menu has to stay last.
  ScreenBackground background;
  FileOperations files{ui, settings, file, window, background};
  GlobalModify modify{ui, file};
  int edit_mode_runs = 0;
  EditMenu menu{ui, file, viewer.search, files, help, window, viewer.page, viewer.dialog, modify, [this] { ++edit_mode_runs; }};

  EditMenuTest() {
    settings.data_path = "C:\\";
    // Without the logo's animation the key wait keeps the keys typed ahead.
    settings.animation_delay = 0;
    ui.keys.set_animation_delay_source(&settings.animation_delay);
  }

  // The host file is written first and then opened through the settings' data path, which a test
  // may have changed. The ASSERT ends only this helper, not the test that called it.
  void open_file(const std::string& name, const std::string& contents) {
    tp->dir->write(name, contents);
    settings.file_name = name;
    files.open_file();
    ASSERT_TRUE(file.is_open());
  }
  // A negative entry is pressed as an extended key with its sign turned, any other is pushed as a
  // character. The result is what the menu hands on to the menu bar: 0 for nothing, else a key
  // code.
  int16_t run(const Keys& keys) {
    for (int k : keys) k < 0 ? press(static_cast<int16_t>(-k)) : keys_push(k);
    return menu.edit_menu();
  }
  void keys_push(int ch) { tp->keyboard.push_char(ch); }
  // The file as the host has it once the handle's cache is written out.
  std::string on_disk(const std::string& name) {
    ui.platform.dos.at_key_wait();
    return contents(name);
  }
  FileStamp stamp() { return file.stamp().value; }
  void set_stamp(FileStamp s) { ASSERT_EQ(file.set_stamp(s), DosError::none); }
};

// 20 December 2026, 10:20:34.
constexpr FileStamp kStamp{static_cast<uint16_t>(10 << 11 | 20 << 5 | 17),
                           static_cast<uint16_t>((2026 - 1980) << 9 | 12 << 5 | 20)};

TEST_F(EditMenuTest, ShowsItsItemsWithTheMarksAndStartsOnBackup) {
  open_file("DATA.TXT", "hello");
  EXPECT_EQ(run({kEsc}), 0);
  const char* rows[] = {"╔════════════════════╗", "║ Backup before edit ║", "║ edit File         ►║",
                        "║◄edit Size          ║", "║◄edit Date          ║", "║◄edit Time          ║",
                        "║ Globally modify   ►║", "╚════════════════════╝"};
  // The comparison uses the screen as the last key wait saw it, because the menu is closed again
  // by the time run() returns. Its 8 rows start at row 3 and fill columns 33 to 54.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(row_glyphs(last_wait, 3 + i, 33, 54), rows[i]) << "row " << 3 + i;
  EXPECT_EQ(attr_at(last_wait, 35, 4), menu.menu.bar_attr) << "the bar on Backup before edit";
  EXPECT_NE(attr_at(last_wait, 35, 5), menu.menu.bar_attr);
  EXPECT_EQ(help.page, 12);
}

TEST_F(EditMenuTest, KeysTheMenuDoesNotUseGoToTheMenuBar) {
  // An extended key comes back with its scan code in the high byte, hence the factor 256; a
  // character comes back as itself.
  const struct {
    const char* what;
    Keys keys;
    int16_t result;
  } cases[] = {
      {"Esc", {kEsc}, 0},
      {"Right arrow", {-scan::Right}, static_cast<int16_t>(scan::Right * 256)},
      {"Left arrow", {-scan::Left}, static_cast<int16_t>(scan::Left * 256)},
      {"a letter of the bar", {'x'}, 'x'},
  };
  open_file("DATA.TXT", "hello");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run(c.keys), c.result);
    EXPECT_FALSE(menu.menu.is_open());
    EXPECT_EQ(edit_mode_runs, 0);
  }
}

TEST_F(EditMenuTest, BackupCopiesTheFileAndTheMenuComesBackOnEditFile) {
  open_file("DATA.TXT", "precious bytes");
  // B picks the backup, the space answers the message that names the copy, and Enter runs the item
  // the bar is on by then.
  EXPECT_EQ(run({'B', ' ', kEnter}), 0);
  EXPECT_EQ(tp->dir->read("data.bk!"), "precious bytes");
  EXPECT_EQ(messages, std::vector<std::string>{" Backup file is C:\\DATA.BK!~"});
  EXPECT_EQ(edit_mode_runs, 1) << "Enter on the item the menu came back on runs edit File";
  EXPECT_EQ(help.page, 14);
  EXPECT_TRUE(file.is_open());
  EXPECT_TRUE(file.backup_made());

  // The next time the menu starts on edit File.
  EXPECT_EQ(run({kEnter}), 0);
  EXPECT_EQ(edit_mode_runs, 2);
}

// The backup closes the file to copy it and opens it again: by the path it was opened
// under, not by the data path, which setUp may have changed since.
TEST_F(EditMenuTest, BackupReopensTheFileItCopiedWhateverTheDataPathSaysNow) {
  const struct {
    const char* what;
    bool twin;  // the new data path holds a file of the same name
  } cases[] = {{"a same-named file in the new data path", true}, {"no such file in the new data path", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    // Clears what the round before left: the twin would spoil the case without one, and an old
    // backup would bring up the question whether to replace it, for which the key list has no
    // answer.
    std::filesystem::remove(tp->dir->path() / "data.txt");
    if (c.twin) tp->dir->write("data.txt", "other file");
    tp->dir->write("sub/data.txt", "precious bytes");
    std::filesystem::remove(tp->dir->path() / "sub" / "data.bk!");
    settings.data_path = "C:\\SUB";
    settings.file_name = "DATA.TXT";
    files.open_file();
    ASSERT_TRUE(file.is_open());
    settings.data_path = "C:\\";

    EXPECT_EQ(run({'B', ' ', kEsc}), 0);
    EXPECT_EQ(messages, std::vector<std::string>{" Backup file is C:\\SUB\\DATA.BK!~"});
    EXPECT_EQ(tp->dir->read("sub/data.bk!"), "precious bytes");
    ASSERT_TRUE(file.is_open());
    EXPECT_EQ(file.full_path(), "C:\\SUB\\DATA.TXT");

    // An edit after the backup goes to the file that was copied.
    file.load_page();
    ASSERT_EQ(file.set_page_byte(0, 'P'), DosError::none);
    ASSERT_EQ(file.write_page().outcome, PageWrite::written);
    EXPECT_EQ(on_disk("sub/data.txt"), "Precious bytes");
    EXPECT_EQ(tp->dir->read("sub/data.bk!"), "precious bytes");
    if (c.twin) {
      EXPECT_EQ(contents("data.txt"), "other file");
    }
  }
}

TEST_F(EditMenuTest, AnExistingBackupIsReplacedOnlyAfterAskingFirst) {
  const std::string question =
      " .BK! Backup file already exists.~ Press ESCAPE to cancel the backup, any other key to replace.~";
  const struct {
    const char* what;
    int answer;
    std::string backup;
    std::vector<std::string> messages;
  } cases[] = {
      {"Esc keeps the old backup", kEsc, "old backup", {question}},
      {"another key replaces it", 'Y', "new data", {question, " Backup file is C:\\DATA.BK!~"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    edit_mode_runs = 0;
    tp->dir->write("data.bk!", "old backup");
    open_file("DATA.TXT", "new data");
    // B starts the backup and the next key answers the question. Only a replacement gives a second
    // message and so needs a further space; after Esc, Enter follows at once.
    Keys keys{'B', c.answer};
    if (c.messages.size() > 1) keys.push_back(' ');
    keys.push_back(kEnter);
    EXPECT_EQ(run(keys), 0);
    EXPECT_EQ(tp->dir->read("data.bk!"), c.backup);
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(on_disk("DATA.TXT"), "new data");
    EXPECT_TRUE(file.is_open());
    EXPECT_EQ(edit_mode_runs, 1) << "the menu comes back on edit File either way";
  }
}

TEST_F(EditMenuTest, AFileThatIsItsOwnBackupIsNotCopiedOntoItselfAndSaysSo) {
  open_file("ARCHIVE.BK!", "the only copy");
  // The backup name of ARCHIVE.BK! is the same path, so the file counts as an existing backup: the
  // first space answers the question about replacing it, the second the report that the copy
  // failed.
  EXPECT_EQ(run({'B', ' ', ' ', kEsc}), 0);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], " No backup made: copying to C:\\ARCHIVE.BK! failed.~");
  EXPECT_EQ(on_disk("ARCHIVE.BK!"), "the only copy");
  EXPECT_TRUE(file.is_open()) << "opened again";
  EXPECT_FALSE(file.backup_made());
}

TEST_F(EditMenuTest, AnAliasNameIsBackedUpAndItsTildeStaysInTheMessageLine) {
  tp->dir->write("Long Name Report.txt", "aliased");
  // Set here by hand, since open_file() would write a new file called LONGNA~1.TXT instead of
  // reaching the long name by its alias.
  settings.file_name = "LONGNA~1.TXT";
  files.open_file();
  ASSERT_TRUE(file.is_open());
  EXPECT_EQ(run({'B', ' ', kEsc}), 0);
  EXPECT_EQ(tp->dir->read("longna~1.bk!"), "aliased");
  EXPECT_EQ(messages, std::vector<std::string>{" Backup file is C:\\LONGNA~1.BK!~"})
      << "one line, with the alias's own ~";
}

TEST_F(EditMenuTest, BackupWorksForPathsTooLongForADosCommandLine) {
  // A 64-character data path and a 12-character name: the copy line is 165 characters.
  const std::string dirs = "aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff/ggggggg";
  settings.data_path = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGG";
  ASSERT_EQ(settings.data_path.size(), 64u);
  tp->dir->write(dirs + "/longname.txt", "deep file");
  settings.file_name = "LONGNAME.TXT";
  files.open_file();
  ASSERT_TRUE(file.is_open());
  EXPECT_EQ(run({'B', ' ', kEsc}), 0);
  EXPECT_EQ(tp->dir->read(dirs + "/longname.bk!"), "deep file");
  ASSERT_EQ(messages.size(), 1u);
  // The text before the path takes 16 characters and the backup's path 77, more than one message
  // line holds, so the path keeps its end behind the dots.
  EXPECT_TRUE(messages[0].starts_with(" Backup file is ...")) << messages[0];
  EXPECT_TRUE(messages[0].ends_with("\\LONGNAME.BK!~")) << messages[0];
}

TEST_F(EditMenuTest, EditSizeCutsOrLengthensTheFile) {
  const std::string original(1000, 'x');
  const struct {
    const char* typed;
    int64_t size;
    std::vector<std::string> messages;
    const char* shown;  // on the panel afterwards
  } cases[] = {
      {"100", 100, {}, "100"},
      {"2000", 2000, {}, "2000"},
      {" +1000", 1000, {}, " +1000"},
      {"-5", 1000, {" A negative size is refused.~"}, "1000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    messages.clear();
    open_file("DATA.BIN", original);
    // Ctrl-End clears the old value from the field. Otherwise 100 typed over 1000 could leave the
    // last 0 standing and give 1000 again.
    Keys keys{'S', -scan::CtrlEnd};
    for (const char* p = c.typed; *p; ++p) keys.push_back(*p);
    keys.push_back(kEnter);
    if (!c.messages.empty()) keys.push_back(' ');
    keys.push_back(kEsc);
    EXPECT_EQ(run(keys), 0);
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(file.file_size(), c.size);
    const std::string now = on_disk("DATA.BIN");
    ASSERT_EQ(static_cast<int64_t>(now.size()), c.size);
    // Both sides are limited to the first 1000 bytes, so one check covers cut and growth: 100
    // compares 100 bytes, 2000 the whole original. The bytes gained are checked on their own and
    // must be zero.
    EXPECT_EQ(now.substr(0, 1000), original.substr(0, static_cast<size_t>(c.size)));
    if (c.size > 1000) {
      EXPECT_EQ(now.substr(1000), std::string(1000, '\0'));
    }
    std::string shown = row_text(ui.video, 6, 25, 32);
    // Only the right end is trimmed: an accepted entry stays on the panel as typed, so " +1000"
    // keeps its blank, while the refused -5 gives way to the real size.
    trim_right(shown);
    EXPECT_EQ(shown, c.shown) << "the panel's size place";
  }
}

TEST_F(EditMenuTest, EditSizeTakesHexadecimalAndRefusesWhatIsNoNumber) {
  int expected_beeps = 0;
  for (const TypedNumberCase& c : kTypedNumberCases) {
    SCOPED_TRACE(c.text);
    open_file("DATA.BIN", std::string(1000, 'x'));
    Keys keys{'S', -scan::CtrlEnd};
    for (const char* p = c.text; *p; ++p) keys.push_back(*p);
    keys.push_back(kEnter);
    // Text that is no number beeps and leaves the field open. This Esc then closes the field, and
    // the one below the menu. Had the field closed by itself, the menu would take the first Esc
    // and the second would stay in the queue, which the check for pending keys would show.
    if (!c.value) {
      keys.push_back(kEsc);  // only an open field takes this Esc
      ++expected_beeps;
    }
    keys.push_back(kEsc);
    EXPECT_EQ(run(keys), 0);
    EXPECT_EQ(file.file_size(), c.value.value_or(1000));
    EXPECT_EQ(static_cast<int64_t>(on_disk("DATA.BIN").size()), file.file_size());
    EXPECT_EQ(beeps(), expected_beeps);
    EXPECT_EQ(tp->keyboard.pending(), 0u);
  }
}

TEST_F(EditMenuTest, ASizeChangeThatFailsIsReportedAndChangesNothing) {
  const struct {
    const char* what;
    int errno_value;
    const char* message;
  } cases[] = {{"a full disk, given up at the prompt", ENOSPC, " The size could not be changed: write fault.~"},
               {"a size the file system refuses", EFBIG, " The size could not be changed: File too large.~"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    open_file("DATA.BIN", std::string(1000, 'x'));
    // Armed after the file is open, so the first size change counted is the one made by the menu.
    faulty.fail(FaultyDos::Op::set_size, 1, c.errno_value);
    EXPECT_EQ(run({'S', -scan::CtrlEnd, '5', '0', '0', '0', kEnter, ' ', kEsc}), 0);
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
    EXPECT_EQ(file.file_size(), 1000);
    EXPECT_EQ(on_disk("DATA.BIN"), std::string(1000, 'x'));
    EXPECT_EQ(row_text(ui.video, 6, 25, 32), "1000    ") << "the panel shows the size as it is";
  }
}

TEST_F(EditMenuTest, AStampChangeThatFailsIsReportedAndChangesNothing) {
  const struct {
    int item, row;
    const char* shown;
    const char* message;
    std::initializer_list<int> typed;
  } cases[] = {{'D', 7, "12-20-26", " The date could not be changed: write fault.~", {'0', '1', '-', '0', '2', '-', '0', '3'}},
               {'T', 8, "10:20   ", " The time could not be changed: write fault.~", {'0', '1'}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    messages.clear();
    open_file("DATA.TXT", "hello");
    set_stamp(kStamp);
    // The fault has to come after set_stamp(kStamp): it hits the next stamp written, and armed
    // earlier it would fail the preparation instead of the menu's change.
    faulty.fail(FaultyDos::Op::set_stamp, 1, EIO);
    Keys keys{c.item, -scan::CtrlEnd};
    keys.insert(keys.end(), c.typed);
    keys.insert(keys.end(), {kEnter, ' ', kEsc});
    EXPECT_EQ(run(keys), 0);
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
    EXPECT_EQ(stamp(), kStamp);
    EXPECT_EQ(row_text(ui.video, c.row, 25, 32), c.shown);
  }
}

TEST(StampText, TypedDatesAndTimesAreReadAtTheirPlacesAndImpossibleOnesRefused) {
  // Two-digit years from 80 are 19xx and those below are 20xx, so 99 gives 1999 and 03 gives 2003.
  // Four digits reach from 1980 to 2107, because the year has 7 bits counted from 1980 and 1980 +
  // 127 is 2107. Separators may vary, but the digits must stand at their places: in "4x5x8" they
  // do not. February 29 is taken in 2024 and refused in 2023.
  const struct {
    const char* typed;
    unsigned month, day, year;  // year: the full year the stamp holds; 0: refused
  } dates[] = {
      {"12-31-99", 12, 31, 1999}, {"01.02.03", 1, 2, 2003},   {"12-20-26", 12, 20, 2026},
      {"02/29/24", 2, 29, 2024},  {"12-31-2107", 12, 31, 2107}, {"01-01-2080", 1, 1, 2080},
      {"06-15-1985", 6, 15, 1985},
      {"13-01-24", 0, 0, 0},      {"02-30-23", 0, 0, 0},      {"02-29-23", 0, 0, 0},
      {"04-31-24", 0, 0, 0},      {"00-10-24", 0, 0, 0},      {"1", 0, 0, 0},
      {"12-31-2108", 0, 0, 0},    {"12-31-1979", 0, 0, 0},    {"4x5x8", 0, 0, 0},
  };
  for (const auto& d : dates) {
    const std::optional<uint16_t> w = date_from_text(d.typed);
    ASSERT_EQ(w.has_value(), d.year != 0) << d.typed;
    if (!w) continue;
    EXPECT_EQ((*w >> 5) & 0x0F, d.month) << d.typed;
    EXPECT_EQ(*w & 0x1F, d.day) << d.typed;
    EXPECT_EQ(1980u + (*w >> 9), d.year) << d.typed;
  }
  // The low 5 bits of a DOS time count in steps of two seconds, so 17 stands for 34 seconds. A
  // typed time has only hours and minutes.
  const uint16_t seconds = 17;
  const struct {
    const char* typed;
    bool ok;
    unsigned hours, minutes;
  } times[] = {{"23:59", true, 23, 59}, {"7", true, 7, 0}, {"07.05", true, 7, 5}, {"00:00", true, 0, 0},
               {"24:00", false, 0, 0},  {"25:61", false, 0, 0}, {"12:60", false, 0, 0}, {"40:70", false, 0, 0}};
  for (const auto& t : times) {
    // The old time, 3 o'clock with those seconds, is the second argument: hours and minutes are
    // replaced, the seconds taken over. "7" alone means 07:00.
    const std::optional<uint16_t> w = time_from_text(t.typed, static_cast<uint16_t>(3 << 11 | seconds));
    ASSERT_EQ(w.has_value(), t.ok) << t.typed;
    if (!w) continue;
    EXPECT_EQ(*w >> 11, t.hours) << t.typed;
    EXPECT_EQ((*w >> 5) & 0x3F, t.minutes) << t.typed;
    EXPECT_EQ(*w & 0x1F, seconds) << t.typed << ": the seconds stay";
  }
  EXPECT_EQ(date_text(kStamp), "12-20-26");
  EXPECT_EQ(time_text(kStamp), "10:20");
  EXPECT_EQ(date_text({0, static_cast<uint16_t>((1999 - 1980) << 9 | 1 << 5 | 2)}), "01-02-99");
  // Years a two-digit field cannot tell from 1980-2079 show four digits, and read back.
  for (const unsigned year : {2079u, 2080u, 2107u}) {
    // 4 July of each year goes to text and back. 2079 fits two digits, since 79 reads as 2079, but
    // 80 would read as 1980, so 2080 and 2107 are written out in full.
    const FileStamp s{0, static_cast<uint16_t>((year - 1980) << 9 | 7 << 5 | 4)};
    EXPECT_EQ(date_from_text(date_text(s)), s.date) << year << ": " << date_text(s);
  }
  EXPECT_EQ(date_text({0, static_cast<uint16_t>((2107 - 1980) << 9 | 12 << 5 | 31)}), "12-31-2107");
}

TEST_F(EditMenuTest, DateAndTimeAreTypedOverThePanelAndWrittenToTheFile) {
  const struct {
    int item;
    int row;
    const char* shown;
    const char* typed;
    // The half of the stamp that is not typed stays: a new date keeps the time, a new time keeps
    // the date and the 34 seconds.
    FileStamp expected;
  } cases[] = {
      {'D', 7, "12-20-26", "01.02.03", {kStamp.time, static_cast<uint16_t>((2003 - 1980) << 9 | 1 << 5 | 2)}},
      {'D', 7, "12-20-26", "12-31-99", {kStamp.time, static_cast<uint16_t>((1999 - 1980) << 9 | 12 << 5 | 31)}},
      {'T', 8, "10:20", "23:59", {static_cast<uint16_t>(23 << 11 | 59 << 5 | 17), kStamp.date}},
      {'T', 8, "10:20", "7", {static_cast<uint16_t>(7 << 11 | 17), kStamp.date}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    open_file("DATA.TXT", "hello");
    set_stamp(kStamp);
    std::string in_field;
    // This takes the place of a hook set before, so it calls watch() itself. Help page 16 or 17
    // tells that the date or time field is open; only the first such look is kept, before typing
    // changes the field.
    tp->keyboard.on_poll = [&] {
      watch();
      if (in_field.empty() && (help.page == 16 || help.page == 17))
        in_field = row_text(ui.video, c.row, 25, 24 + static_cast<int>(std::strlen(c.shown)));
    };
    Keys keys{c.item, -scan::CtrlEnd};
    for (const char* p = c.typed; *p; ++p) keys.push_back(*p);
    keys.push_back(kEnter);
    keys.push_back(kEsc);
    EXPECT_EQ(run(keys), 0);
    EXPECT_EQ(in_field, c.shown) << "the field opens over the panel's value";
    EXPECT_EQ(stamp(), c.expected);
    EXPECT_TRUE(messages.empty());
    // What the host file now carries, read afresh.
    struct stat st {};
    ASSERT_EQ(stat(host("DATA.TXT").c_str(), &st), 0);
    std::tm tm{};
    const time_t t = st.st_mtime;
    // The stamp holds local time while st_mtime counts seconds from the epoch in UTC, so it is
    // turned into local time before year and hour are compared.
    localtime_r(&t, &tm);
    EXPECT_EQ(tm.tm_year + 1900, 1980 + (c.expected.date >> 9));
    EXPECT_EQ(tm.tm_hour, c.expected.time >> 11);
  }
}

TEST_F(EditMenuTest, EscInAFieldChangesNothing) {
  for (const int item : {'S', 'D', 'T'}) {
    SCOPED_TRACE(static_cast<char>(item));
    open_file("DATA.TXT", "hello");
    set_stamp(kStamp);
    // The first Esc gives up the field with the 9 in it, the second leaves the menu. Taken over,
    // the 9 would have made the file 9 bytes long in the first round.
    EXPECT_EQ(run({item, -scan::CtrlEnd, '9', kEsc, kEsc}), 0);
    EXPECT_EQ(on_disk("DATA.TXT"), "hello");
    EXPECT_EQ(file.file_size(), 5);
    EXPECT_EQ(stamp(), kStamp);
    EXPECT_TRUE(messages.empty());
  }
}

TEST_F(EditMenuTest, GloballyModifyChangesTheWholeFileAndKeepsTheMenu) {
  open_file("DATA.TXT", "Hello world");
  // U and P pick from the submenu, each followed by a key for its message; the Enter between opens
  // the submenu again, as the bar still stands on Globally modify. Upper case changes ello and
  // world, 4 + 5 = 9 letters; proper case then lowers ELLO and ORLD, 4 + 4 = 8.
  EXPECT_EQ(run({'G', 'U', ' ', kEnter, 'P', ' ', kEsc}), 0);
  EXPECT_EQ(on_disk("DATA.TXT"), "Hello World") << "upper case, then proper case from the same item";
  EXPECT_EQ(messages, (std::vector<std::string>{" Global Modify Done - 9 changes~",
                                                " Global Modify Done - 8 changes~"}));
  EXPECT_EQ(menu.modify_menu.x, 54) << "beside its item, over the Edit menu's frame";
  EXPECT_EQ(menu.modify_menu.y, 8);
}

TEST_F(EditMenuTest, SearchAndReplaceOpensTheDialogsReplaceForm) {
  open_file("DATA.TXT", "abc abc ABC");
  settings.search_string = "abc";
  settings.replace_string = "xyz";
  // -1 turns case sensitivity on: ABC stays as it is, and 2 changes are counted instead of 3.
  settings.case_sensitive = -1;
  bool replace_form_seen = false;
  tp->keyboard.on_poll = [&] {
    watch();
    if (viewer.dialog.desc.is_open()) replace_form_seen = viewer.dialog.replace_form;
  };
  EXPECT_EQ(run({'G', 'S', -scan::F7, -scan::F7, ' ', kEsc}), 0);
  EXPECT_TRUE(replace_form_seen);
  EXPECT_FALSE(viewer.dialog.replace_form) << "cleared once the dialog is done";
  EXPECT_EQ(on_disk("DATA.TXT"), "xyz xyz ABC");
  EXPECT_EQ(messages, std::vector<std::string>{" Search and Replace Done - 2 changes~"});
  EXPECT_TRUE(ui.keys.busy_notice());
}

TEST_F(EditMenuTest, ASearchFromTheReplaceFormShowsItsMatchInThePageWindow) {
  open_file("DATA.TXT", "one two three");
  std::string page_at_match;
  tp->keyboard.on_poll = [&] {
    watch();
    // Keeps the first screen after a match has set last_found to an offset; until then it is
    // negative. Later waits show the Edit menu again and must not overwrite it.
    if (page_at_match.empty() && viewer.search.last_found >= 0) page_at_match = screen_dump(ui.video);
  };
  EXPECT_EQ(run({'G', 'S', 't', 'w', 'o', -scan::F5, ' ', kEsc}), 0);
  EXPECT_EQ(viewer.search.last_found, 4);
  EXPECT_NE(page_at_match.find("┤ FILE═►C:\\DATA.TXT ├"), std::string::npos) << page_at_match;
  EXPECT_NE(page_at_match.find("one two three"), std::string::npos) << page_at_match;
  // Back in the Edit menu nothing of the page is left on the screen.
  const std::string back = screen_dump(last_wait);
  EXPECT_EQ(back.find("one two three"), std::string::npos) << back;
  EXPECT_EQ(back.find("LAST FOUND AT"), std::string::npos) << back;
  EXPECT_EQ(row_glyphs(last_wait, 9, 33, 54), "║ Globally modify   ►║") << back;
}

TEST_F(EditMenuTest, AReadOnlyFileRefusesEveryChangeButMayBeBackedUp) {
  open_file("DATA.TXT", "Hello");
  set_stamp(kStamp);
  make_read_only("DATA.TXT");
  // The text to search for is in the file, so the replacement is refused for the read-only state
  // and not for want of a match.
  settings.search_string = "Hello";
  settings.replace_string = "HELLO";
  // S, D and T are refused once each, then G with L, U, P and S, which makes seven refusals, each
  // taking a space. B then succeeds, as a backup only reads this file.
  EXPECT_EQ(run({'S', ' ', 'D', ' ', 'T', ' ', 'G', 'L', ' ', 'G', 'U', ' ', 'G', 'P', ' ', 'G', 'S', ' ',
                 'B', ' ', kEsc}),
            0);
  const std::string refused = " File is read-only.~";
  EXPECT_EQ(messages, (std::vector<std::string>{refused, refused, refused, refused, refused, refused, refused,
                                                " Backup file is C:\\DATA.BK!~"}));
  EXPECT_EQ(on_disk("DATA.TXT"), "Hello");
  EXPECT_EQ(tp->dir->read("data.bk!"), "Hello");
  EXPECT_EQ(stamp(), kStamp);
}

// A growth the disk cannot hold is refused before anything changes, saying how much room
// it needs; one it can hold, and a cut, go through.
TEST_F(EditMenuTest, AGrowthTheDiskCannotHoldIsRefusedWithTheRoomItNeeds) {
  open_file("DATA.BIN", std::string(1000, 'x'));
  faulty.free_bytes = 100;
  EXPECT_EQ(run({'S', -scan::CtrlEnd, '5', '0', '0', '0', kEnter, ' ', kEsc}), 0);
  EXPECT_EQ(messages, std::vector<std::string>{" Not enough room on the disk: this needs 4000 more bytes, 100 are free.~"});
  EXPECT_EQ(on_disk("DATA.BIN"), std::string(1000, 'x'));
  EXPECT_EQ(faulty.failures(), 0) << "nothing was tried";

  messages.clear();
  // 1050 needs only 50 more bytes, which the 100 free cover; they are filled with zeros.
  EXPECT_EQ(run({'S', -scan::CtrlEnd, '1', '0', '5', '0', kEnter, kEsc}), 0);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(on_disk("DATA.BIN"), std::string(1000, 'x') + std::string(50, '\0'));
}

// A file another program renamed over the open one: the case change writes into
// neither, and says why.
TEST_F(EditMenuTest, ACaseChangeOfAFileReplacedMeanwhileWritesNothing) {
  open_file("DATA.TXT", "Hello");
  // The second link keeps the opened file within reach under another name: the rename below puts
  // NEW.TXT in place of DATA.TXT, while the open handle still belongs to the old file.
  std::filesystem::create_hard_link(host("DATA.TXT"), host("ORPHAN.TXT"));
  tp->dir->write("NEW.TXT", "World");
  std::filesystem::rename(host("NEW.TXT"), host("DATA.TXT"));
  // global_modify is called here without the menu, so the key for its message is pushed by hand.
  keys_push(' ');
  modify.global_modify(CaseChange::upper);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], " The file was replaced or deleted by another program -~ nothing was written to it.~");
  EXPECT_EQ(contents("ORPHAN.TXT"), "Hello");
  EXPECT_EQ(contents("DATA.TXT"), "World");
}

}  // namespace
}  // namespace bl::test
