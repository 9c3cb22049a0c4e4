// Directories, names, drives, the environment, devices and the copy stand-in of the
// POSIX DOS services, on real files in a temporary directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host/posix_dos.h"
#include "support/test_platform.h"

namespace bl {
namespace {

namespace fs = std::filesystem;

// Runs a whole DOS search: find_first fills the state and find_next continues from it. The loop
// ends at any error, so a missing folder and a mask without matches both give an empty list; tests
// that care about the difference call find_first themselves.
std::vector<FindEntry> find_all(Dos& dos, std::string_view pattern, uint8_t mask) {
  std::vector<FindEntry> out;
  FindState state;
  for (auto r = dos.find_first(pattern, mask, state); r.ok(); r = dos.find_next(state)) out.push_back(r.value);
  return out;
}

// Keeps the order of the search, so comparisons with a literal list also check the listing order.
std::vector<std::string> names(const std::vector<FindEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name);
  return out;
}

// The pointer leads into the vector passed in and is valid only as long as that vector lives. Null
// means that no entry has the name.
const FindEntry* entry(const std::vector<FindEntry>& entries, std::string_view name) {
  for (const auto& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

// Builds separate DOS services with the temporary directory as the root of C:. The process
// environment is switched off, so variables set on the test machine cannot change a result. The
// start directory is a host path, and the program file need not exist: several tests never create
// bin/bytelore.
std::unique_ptr<Dos> dos_at(const test::TempDir& dir, const std::string& start,
                            std::map<std::string, std::string> env = {}, bool read_drives = false,
                            const std::string& program = "bin/bytelore") {
  PosixDosConfig config;
  config.drives['C'] = dir.path().string();
  config.read_drive_variable = read_drives;
  config.start_directory = start;
  config.program_host_path = (dir.path() / program).string();
  config.use_process_environment = false;
  config.environment = std::move(env);
  return make_posix_dos(config);
}

class PosixDosTest : public ::testing::Test {
 protected:
  // Must stay the first member: the two references below are bound to objects reached through it.
  std::unique_ptr<test::TestPlatform> tp = test::TestPlatform::with_files();
  Dos& dos = tp->dos();
  const test::TempDir& dir = *tp->dir;
};

TEST_F(PosixDosTest, FindListsDosNamesAndAttributes) {
  dir.write("readme.txt", "12345");
  dir.write("My Long Name.text", "long");
  dir.write(".hidden", "h");
  dir.write("sub/inner.txt", "i");
  chmod((dir.path() / "readme.txt").c_str(), 0444);
  // A pipe is neither a file nor a directory; it is listed with the system attribute, so only a
  // mask with that bit finds it.
  mkfifo((dir.path() / "pipe").c_str(), 0644);

  // Entries come in the byte order of their host names, not of their DOS names: the dot of
  // .hidden, then the capital M, then the lower-case names. That puts MYLONG~1.TEX before
  // BYTELORE.EXE.
  const auto all = find_all(dos, "C:\\*.*", attr::hidden | attr::system | attr::directory);
  // The root has no "." and "..".
  EXPECT_EQ(names(all), (std::vector<std::string>{"HIDDEN~1", "MYLONG~1.TEX", "BYTELORE.EXE", "PIPE",
                                                  "README.TXT", "SUB"}));
  EXPECT_EQ(entry(all, "README.TXT")->attributes, attr::archive | attr::read_only);
  EXPECT_EQ(entry(all, "README.TXT")->size, 5);
  EXPECT_EQ(entry(all, "HIDDEN~1")->attributes, attr::archive | attr::hidden);
  EXPECT_EQ(entry(all, "SUB")->attributes, attr::directory);  // exactly 10h
  EXPECT_EQ(entry(all, "SUB")->size, 0);
  EXPECT_EQ(entry(all, "PIPE")->attributes, attr::system);
  EXPECT_EQ(entry(all, "MYLONG~1.TEX")->size, 4);

  // Mask 0: plain files only (read-only and archive ones included).
  EXPECT_EQ(names(find_all(dos, "*.*", 0)), (std::vector<std::string>{"MYLONG~1.TEX", "BYTELORE.EXE", "README.TXT"}));
  EXPECT_EQ(names(find_all(dos, "*.*", attr::directory)),
            (std::vector<std::string>{"MYLONG~1.TEX", "BYTELORE.EXE", "README.TXT", "SUB"}));
  // In DOS attribute bits 0x23 is read-only, hidden and archive, without system and directory.
  EXPECT_EQ(names(find_all(dos, "*.TXT", 0x23)), (std::vector<std::string>{"README.TXT"}));
  // PIPE and SUB have no extension either, but their attributes lie outside the mask.
  EXPECT_EQ(names(find_all(dos, "*", 0x23)), (std::vector<std::string>{"HIDDEN~1"}));  // no extension

  // "." and ".." come first in a subdirectory, as directories.
  const auto sub = find_all(dos, "C:\\SUB\\*.*", attr::directory);
  // Stops on a mismatch, because the next lines index into the list.
  ASSERT_EQ(names(sub), (std::vector<std::string>{".", "..", "INNER.TXT"}));
  EXPECT_EQ(sub[0].attributes, attr::directory);
  EXPECT_EQ(sub[1].attributes, attr::directory);
  EXPECT_EQ(names(find_all(dos, "C:\\SUB\\*.*", 0)), (std::vector<std::string>{"INNER.TXT"}));

  FindState state;
  // The two failures differ: a missing folder is path_not_found, while an existing folder without
  // a match is no_more_files.
  EXPECT_EQ(dos.find_first("C:\\NOPE\\*.*", 0, state).error, DosError::path_not_found);
  EXPECT_EQ(dos.find_first("C:\\*.XYZ", 0, state).error, DosError::no_more_files);
  // Continuing with the state of a failed search ends cleanly with the same error.
  EXPECT_EQ(dos.find_next(state).error, DosError::no_more_files);
}

TEST_F(PosixDosTest, AliasesOpenTheirFilesAndStayStable) {
  dir.write("Quarterly Report.txt", "report");
  dir.write("notes.txt", "lower");
  dir.write("NOTES.TXT", "upper");
  dir.write("a.b.c", "dots");
  const auto first = names(find_all(dos, "*.*", 0));
  // The capital NOTES.TXT sorts first and keeps the plain name, so its lower-case twin gets the
  // alias. In a.b.c the last dot starts the extension and the earlier one is dropped.
  EXPECT_EQ(first, (std::vector<std::string>{"NOTES.TXT", "QUARTE~1.TXT", "AB~1.C", "BYTELORE.EXE", "NOTES~1.TXT"}));
  EXPECT_EQ(names(find_all(dos, "*.*", 0)), first);

  struct Case {
    const char* dos_name;
    const char* contents;
  } cases[] = {{"QUARTE~1.TXT", "report"}, {"quarte~1.txt", "report"}, {"NOTES.TXT", "upper"},
               {"NOTES~1.TXT", "lower"},   {"notes.txt", "lower"},      // the exact host name first
               {"AB~1.C", "dots"},          {"Quarterly Report.txt", "report"}};
  // DOS names work in either case, and so do full host names. The row "notes.txt" depends on the
  // order of lookup: folded to upper case first, it would open the other file.
  for (const auto& c : cases) {
    auto h = dos.open(c.dos_name, OpenMode::read);
    ASSERT_TRUE(h.ok()) << c.dos_name;
    char buf[32] = {};
    const auto r = dos.read(h.value, buf, sizeof buf);
    // The text is cut at the returned count, so a wrong count fails here as well.
    EXPECT_EQ(std::string(buf, static_cast<size_t>(r.value)), c.contents) << c.dos_name;
    EXPECT_EQ(dos.close(h.value), DosError::none);
  }
  // A fresh directory read gives the same table.
  auto again = dos_at(dir, dir.path().string(), {}, false, "bytelore");
  // This object has no memory of earlier listings, so equal names show that the aliases follow
  // from the directory's contents alone. It is given bytelore in the root as its program, to match
  // the fixture's BYTELORE.EXE.
  EXPECT_EQ(names(find_all(*again, "*.*", 0)), first);
}

TEST_F(PosixDosTest, DirectoryChangesAreSeen) {
  dir.write("one.txt", "1");
  EXPECT_EQ(names(find_all(dos, "*.TXT", 0)), (std::vector<std::string>{"ONE.TXT"}));
  // A listing kept on the strength of a modification time in whole seconds would miss this file.
  dir.write("two.txt", "2");  // by another program, within the same second
  EXPECT_EQ(names(find_all(dos, "*.TXT", 0)), (std::vector<std::string>{"ONE.TXT", "TWO.TXT"}));
  EXPECT_TRUE(dos.exists("TWO.TXT"));
  // The DOS name is led back to the host's one.txt, and it is that file that must disappear.
  ASSERT_EQ(dos.remove("ONE.TXT"), DosError::none);
  EXPECT_FALSE(dos.exists("ONE.TXT"));
  EXPECT_FALSE(fs::exists(dir.path() / "one.txt"));
}

TEST_F(PosixDosTest, ProgramIsSeenAsBytelore_exeBesideItsCompanions) {
  EXPECT_EQ(dos.program_path(), "C:\\BYTELORE.EXE");
  EXPECT_TRUE(dos.exists("C:\\BYTELORE.EXE"));
  FindState state;
  // Searching by the program's base name with any extension must work, as the program itself
  // appears under the .EXE name.
  auto r = dos.find_first("C:\\BYTELORE.*", 0x23, state);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value.name, "BYTELORE.EXE");

  // With a real executable elsewhere: its directory's DOS form, and its own size.
  dir.write("bin/bytelore", "ELF....");
  // This file's own DOS form would be BYTELORE.EXE too, but that name belongs to the running
  // program, so the file is listed as BYTELO~1.EXE.
  dir.write("bin/bytelore.exe", "other");
  auto d = dos_at(dir, dir.path().string());
  EXPECT_EQ(d->program_path(), "C:\\BIN\\BYTELORE.EXE");
  const auto bin = find_all(*d, "C:\\BIN\\*.*", 0x23);
  EXPECT_EQ(names(bin), (std::vector<std::string>{"BYTELORE.EXE", "BYTELO~1.EXE"}));
  // Seven is the length of the text written to bin/bytelore; the other file has five bytes, so
  // size and contents tell which one was found.
  EXPECT_EQ(entry(bin, "BYTELORE.EXE")->size, 7);
  auto h = d->open("C:\\BIN\\BYTELORE.EXE", OpenMode::read);
  ASSERT_TRUE(h.ok());
  char buf[8] = {};
  // Asks for eight bytes of a seven-byte file: a short read at the end is a success with the
  // smaller count.
  EXPECT_EQ(d->read(h.value, buf, 8).value, 7);
  EXPECT_EQ(std::string(buf, 3), "ELF");
}

TEST_F(PosixDosTest, CurrentDirectoryAndDrives) {
  dir.write("Work/Deep/f.txt", "x");
  auto d = dos_at(dir, (dir.path() / "Work").string());
  // Drives count from 0 for A:, so 2 is C:.
  EXPECT_EQ(d->current_drive(), 2);
  EXPECT_EQ(d->current_directory(), "C:\\WORK");
  EXPECT_EQ(d->set_current_directory("deep"), DosError::none);
  EXPECT_EQ(d->current_directory(), "C:\\WORK\\DEEP");
  EXPECT_TRUE(d->exists("F.TXT"));
  // Two steps up from C:\WORK\DEEP reach the root, and the final dot stays there.
  EXPECT_EQ(d->set_current_directory("..\\..\\."), DosError::none);
  EXPECT_EQ(d->current_directory(), "C:\\");
  // An existing file is no directory and gives the same error as a missing path. Neither failure
  // moves the current directory.
  EXPECT_EQ(d->set_current_directory("C:\\WORK\\F.TXT"), DosError::path_not_found);
  EXPECT_EQ(d->set_current_directory("C:\\NOWHERE"), DosError::path_not_found);
  EXPECT_EQ(d->current_directory(), "C:\\");

  // 26 letters; selecting one that is not mapped leaves the current drive.
  EXPECT_EQ(d->set_current_drive(0), 26);
  EXPECT_EQ(d->current_drive(), 2);
  EXPECT_EQ(d->set_current_drive(25), 26);
  EXPECT_EQ(d->current_drive(), 2);
  EXPECT_EQ(d->set_current_drive(-1), 26);
  EXPECT_EQ(d->current_drive(), 2);
}

TEST_F(PosixDosTest, DrivesVariableMapsMoreLetters) {
  test::TempDir other;
  other.write("Data/x.bin", "x");
  // Entries are a letter, an equals sign and a host path, separated by semicolons. The two
  // unusable ones are skipped without spoiling the mapping of E:, and the last argument is what
  // turns reading of the variable on.
  auto d = dos_at(dir, dir.path().string(),
                  {{"BYTELORE_DRIVES", "E=" + other.path().string() + ";bogus;f=relative"}}, true);
  EXPECT_EQ(d->set_current_drive(4), 26);
  EXPECT_EQ(d->current_drive(), 4);
  EXPECT_EQ(d->current_directory(), "E:\\");
  // Without a letter the path belongs to the current drive, now E:.
  EXPECT_TRUE(d->exists("DATA\\X.BIN"));
  EXPECT_TRUE(d->exists("E:\\DATA\\X.BIN"));
  EXPECT_FALSE(d->exists("C:\\DATA\\X.BIN"));
  d->set_current_drive(5);
  EXPECT_EQ(d->current_drive(), 4);  // "f=relative" maps nothing
  EXPECT_EQ(d->set_current_directory("DATA"), DosError::none);
  d->set_current_drive(2);
  EXPECT_EQ(d->current_directory(), "C:\\");  // every drive keeps its own directory
  d->set_current_drive(4);
  EXPECT_EQ(d->current_directory(), "E:\\DATA");
}

// A start directory that is gone is said, and the program starts in the root.
TEST_F(PosixDosTest, LostStartDirectoryIsReportedAndTheRootIsCurrent) {
  const std::string gone = (dir.path() / "gone").string();
  auto dos = dos_at(dir, gone);
  // The lost directory is given as the host path that was asked for, since it has no place in the
  // DOS tree.
  EXPECT_EQ(dos->lost_start_directory(), gone);
  EXPECT_EQ(dos->current_directory(), "C:\\");
  EXPECT_EQ(dos_at(dir, dir.path().string())->lost_start_directory(), "");
}

TEST_F(PosixDosTest, DeepStartDirectoryBecomesTheRootOfDriveD) {
  const std::string deep = "a-rather-long-directory-name/another-long-directory-name/and-one-more-level";
  dir.write(deep + "/here.txt", "x");
  auto d = dos_at(dir, (dir.path() / deep).string());
  // Aliases make it C:\A-RATH~1\ANOTHE~1\AND-ON~1, which is short: still on C:.
  EXPECT_EQ(d->current_directory(), "C:\\A-RATH~1\\ANOTHE~1\\AND-ON~1");

  std::string deeper;
  // Ten levels of six letters would make C:\LEVEL0 to LEVEL9 a path of 72 characters: 3 for the
  // drive and root, 60 for the names and 9 for the backslashes between them. That is too long, so
  // the start directory becomes the root of a drive of its own.
  for (int i = 0; i < 10; ++i) deeper += "level" + std::to_string(i) + "/";
  dir.write(deeper + "here.txt", "x");
  auto e = dos_at(dir, (dir.path() / deeper).string());
  EXPECT_EQ(e->current_drive(), 3);
  EXPECT_EQ(e->current_directory(), "D:\\");
  EXPECT_TRUE(e->exists("HERE.TXT"));
  EXPECT_TRUE(e->exists("C:\\LEVEL0\\LEVEL1"));  // C: still reaches what fits
  // C: remains selectable although the start directory could not be expressed on it.
  e->set_current_drive(2);
  EXPECT_EQ(e->current_drive(), 2);
}

TEST_F(PosixDosTest, EnvironmentPathInDosFormAndBlorUnchanged) {
  dir.write("tools/t", "");
  dir.write("My Bin/t", "");
  test::TempDir outside;
  // Of the five host folders two survive: outside lies on no mapped drive, the relative entry has
  // no fixed place and gone does not exist. The survivors take their DOS form and are joined with
  // semicolons instead of colons.
  auto d = dos_at(dir, dir.path().string(),
                  {{"PATH", (dir.path() / "tools").string() + ":" + outside.path().string() + ":relative:" +
                                (dir.path() / "My Bin").string() + ":" + (dir.path() / "gone").string()},
                   {"BLOR", "/SC:\\X /hy"}});
  EXPECT_EQ(d->getenv("PATH"), "C:\\TOOLS;C:\\MYBIN~1");
  EXPECT_EQ(d->getenv("BLOR"), "/SC:\\X /hy");
  // An unset variable is nullopt, so callers can tell it from one that is set but empty.
  EXPECT_EQ(d->getenv("NOTSET"), std::nullopt);
  EXPECT_EQ(d->getenv("COMSPEC"), "C:\\COMMAND.COM");  // the stand-in, when none is set
}

TEST_F(PosixDosTest, CopyStandInCopiesContentsModeAndTime) {
  const auto src = dir.write("work/data.txt", "the data");
  chmod(src.c_str(), 0640);
  // A time far in the past: a copy that merely got the current time could not pass.
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, src.c_str(), times, 0);
  EXPECT_EQ(dos.run_command("copy C:\\WORK\\DATA.TXT C:\\WORK\\DATA.BK! >nul"), 0);
  EXPECT_EQ(dir.read("work/data.bk!"), "the data");
  struct stat st {};
  ASSERT_EQ(stat((dir.path() / "work" / "data.bk!").c_str(), &st), 0);
  // The mask strips the file type from st_mode and leaves the permission and set-id bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_TRUE(dos.exists("C:\\WORK\\DATA.BK!"));

  // An existing target is replaced; case and the ">nul" are optional.
  dir.write("work/data.txt", "newer");
  // Also covers relative paths and a double blank between the arguments.
  EXPECT_EQ(dos.run_command("COPY work\\data.txt  WORK\\DATA.BK!"), 0);
  EXPECT_EQ(dir.read("work/data.bk!"), "newer");
  // Into a directory, under the source's own name.
  EXPECT_EQ(dos.run_command("copy C:\\WORK\\DATA.TXT C:\\ >nul"), 0);
  EXPECT_EQ(dir.read("data.txt"), "newer");
  // Leaves no temporary files behind.
  int count = 0;
  // Only data.txt and data.bk! may remain, hence 2; a leftover temporary file would raise the
  // count.
  for (const auto& e : fs::directory_iterator(dir.path() / "work")) count += e.is_regular_file();
  EXPECT_EQ(count, 2);
}

TEST_F(PosixDosTest, CopyNeverOntoItselfAndNothingElseRuns) {
  dir.write("a.txt", "source");
  dir.write("ro.txt", "protected");
  chmod((dir.path() / "ro.txt").c_str(), 0444);
  // The link's target is relative, so it resolves beside the link, to a.txt in the same folder.
  symlink("a.txt", (dir.path() / "link.txt").c_str());
  // The copy command is recognised, not passed to a shell: separators, substitutions and
  // redirections other than to nul make the whole line fail, and so does any other command.
  const char* refused[] = {
      "copy C:\\A.TXT C:\\A.TXT >nul",   // the same path
      "copy C:\\A.TXT a.txt",            // the same file by another name
      "copy C:\\A.TXT C:\\LINK.TXT",     // the same inode through a link
      "copy C:\\A.TXT C:\\RO.TXT",       // a read-only target stays
      "copy C:\\MISSING.TXT C:\\B.TXT",  // nothing to copy
      "copy C:\\A.TXT C:\\NODIR\\B.TXT",
      "copy a.txt b.txt; touch x",
      "copy a.txt b.txt && touch x",
      "copy a.txt $(touch x)",
      "copy a.txt `touch x`",
      "copy a.txt b.txt >x",
      "copy a.txt",
      "del a.txt",
      "touch x",
      "",
  };
  // Any nonzero result counts as a refusal; the checks below show that nothing was changed on the
  // way.
  for (const char* line : refused) EXPECT_NE(dos.run_command(line), 0) << line;
  EXPECT_EQ(dir.read("a.txt"), "source");
  EXPECT_EQ(dir.read("ro.txt"), "protected");
  EXPECT_FALSE(fs::exists(dir.path() / "x"));
  EXPECT_FALSE(fs::exists(dir.path() / "b.txt"));
  // Looks in the test's own working directory too, where a real shell would have created x.
  EXPECT_FALSE(fs::exists("x"));
}

TEST_F(PosixDosTest, AliasesKeepTheirFilesWhenTheDirectoryChanges) {
  dir.write("summary_b.txt", "B");
  dir.write("summary_c.txt", "C");
  // This first listing matters: it hands out ~1 for summary_b and ~2 for summary_c, the names that
  // must hold from here on.
  EXPECT_EQ(names(find_all(dos, "SUMMAR*.*", 0)), (std::vector<std::string>{"SUMMAR~1.TXT", "SUMMAR~2.TXT"}));
  // Another program adds a name that sorts first and removes one: the names the
  // program already holds still open the same files; the newcomer gets a free number.
  dir.write("summary_a.txt", "A");
  // The order follows the host names, so the newcomer is listed first although its number is the
  // highest. A fresh start would have numbered the three files 1, 2 and 3.
  EXPECT_EQ(names(find_all(dos, "SUMMAR*.*", 0)),
            (std::vector<std::string>{"SUMMAR~3.TXT", "SUMMAR~1.TXT", "SUMMAR~2.TXT"}));
  // Removed behind the program's back, while the next line changes the directory through the
  // program. The remaining aliases must survive both kinds of change.
  fs::remove(dir.path() / "summary_b.txt");
  ASSERT_EQ(dos.create("NEW.TXT").error, DosError::none);  // the program's own change
  // The number 1 stays unused: a caller that still holds SUMMAR~1.TXT must get an error rather
  // than another file.
  EXPECT_EQ(names(find_all(dos, "SUMMAR*.*", 0)), (std::vector<std::string>{"SUMMAR~3.TXT", "SUMMAR~2.TXT"}));
  EXPECT_FALSE(dos.exists("SUMMAR~1.TXT"));  // gone with its file, not handed to another
  // Reads the contents, since a listing alone would not show two aliases that had changed places.
  for (const auto& [name, contents] : {std::pair{"SUMMAR~2.TXT", "C"}, std::pair{"SUMMAR~3.TXT", "A"}}) {
    auto h = dos.open(name, OpenMode::read);
    ASSERT_TRUE(h.ok()) << name;
    char c = 0;
    EXPECT_EQ(dos.read(h.value, &c, 1).value, 1);
    EXPECT_EQ(std::string(1, c), contents) << name;
    EXPECT_EQ(dos.close(h.value), DosError::none);
  }
}

TEST_F(PosixDosTest, VolumeLabelMaskFindsNoFiles) {
  dir.write("plain.txt", "p");
  dir.write("sub/x.txt", "x");
  FindState state;
  // Exactly 08h asks for the volume label, which a host directory does not have.
  EXPECT_EQ(dos.find_first("C:\\*.*", attr::volume, state).error, DosError::no_more_files);
  // The folder is checked before the label question is answered, so a bad path still gives its own
  // error.
  EXPECT_EQ(dos.find_first("C:\\NOPE\\*.*", attr::volume, state).error, DosError::path_not_found);
  // Combined with other bits the volume bit is ignored.
  EXPECT_EQ(names(find_all(dos, "*.TXT", attr::volume | attr::directory)), (std::vector<std::string>{"PLAIN.TXT"}));
  // entry points into a temporary list here; that is fine for a comparison with null within the
  // statement, but the pointer must not be kept.
  EXPECT_NE(entry(find_all(dos, "*.*", attr::volume | attr::directory), "SUB"), nullptr);
}

TEST_F(PosixDosTest, PathsRelativeToEachDrivesOwnDirectory) {
  test::TempDir other;
  other.write("Data/x.bin", "x");
  other.write("Data/Deep/y.bin", "y");
  dir.write("Work/w.txt", "w");
  // The variable also tries to move C:, but the root from the configuration wins; E: is new and is
  // accepted.
  auto d = dos_at(dir, (dir.path() / "Work").string(),
                  {{"BYTELORE_DRIVES", "C=" + other.path().string() + ";E=" + other.path().string()}}, true);
  EXPECT_EQ(d->current_directory(), "C:\\WORK");  // C: keeps its root
  EXPECT_TRUE(d->exists("W.TXT"));
  // Setting E:'s directory from drive C: leaves the current drive and directory alone.
  ASSERT_EQ(d->set_current_directory("E:\\DATA"), DosError::none);
  EXPECT_EQ(d->current_drive(), 2);
  EXPECT_EQ(d->current_directory(), "C:\\WORK");
  // With E: standing in \DATA, E:X.BIN means E:\DATA\X.BIN, while E:\X.BIN starts at the root and
  // finds nothing. A step above the root stays at the root, so E:\..\DATA\X.BIN is found. X.BIN
  // alone is looked for in C:\WORK.
  struct Case {
    const char* path;
    bool found;
  } cases[] = {{"E:X.BIN", true},           {"E:DEEP\\Y.BIN", true},      {"E:.\\DEEP\\..\\X.BIN", true},
               {"E:..\\DATA\\X.BIN", true}, {"E:\\X.BIN", false},         {"E:\\..\\DATA\\X.BIN", true},
               {"C:W.TXT", true},           {"..\\WORK\\.\\W.TXT", true}, {"X.BIN", false},
               {"C:\\WORK\\..\\WORK\\W.TXT", true}};
  for (const auto& c : cases) EXPECT_EQ(d->exists(c.path), c.found) << c.path;
  ASSERT_EQ(d->set_current_drive(4), 26);
  // The directory set while C: was current is remembered for E: and applies once that drive is
  // selected.
  EXPECT_EQ(d->current_directory(), "E:\\DATA");
}

TEST_F(PosixDosTest, CopyDoesNotCarrySetIdBits) {
  const auto src = dir.write("tool.bin", "tool");
  // 06755 is set-user-ID and set-group-ID on top of 0755. The copy keeps the ordinary permissions
  // and loses the two special bits.
  ASSERT_EQ(chmod(src.c_str(), 06755), 0);
  EXPECT_EQ(dos.run_command("copy C:\\TOOL.BIN C:\\TOOL.BK! >nul"), 0);
  struct stat st {};
  ASSERT_EQ(stat((dir.path() / "tool.bk!").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

// Stands in for the program's critical error handler: it asks for a retry a fixed number of times,
// then gives up, and records what it was told.
class CountingHandler final : public CriticalErrorHandler {
 public:
  explicit CountingHandler(int retries) : retries_(retries) {}
  bool retry_after_error(bool character_device) override {
    ++calls;
    last_character_device = character_device;
    // The call is counted before the comparison, so a limit of 2 answers yes, yes, no and ends
    // with calls at 3.
    return calls <= retries_;
  }
  int calls = 0;
  bool last_character_device = false;

 private:
  int retries_;
};

TEST_F(PosixDosTest, DevicesByNameAndCriticalErrors) {
  const auto listing = dir.path() / "printer.out";
  // On Linux every write to /dev/full fails for lack of space, which gives a repeatable device
  // error without a printer.
  auto d = dos_at(dir, dir.path().string(),
                  {{"BYTELORE_LPT1", "/dev/full"}, {"BYTELORE_LPT2", listing.string()}});
  // A full device: the handler is asked with the character-device flag; retry repeats.
  auto h = d->open("LPT1", OpenMode::write);
  ASSERT_TRUE(h.ok());
  EXPECT_TRUE(d->is_device(h.value));
  CountingHandler handler(2);
  d->set_critical_error_handler(&handler);
  // The write is repeated as long as the handler agrees; after its refusal the caller gets
  // write_fault.
  EXPECT_EQ(d->write(h.value, "x", 1).error, DosError::write_fault);
  EXPECT_EQ(handler.calls, 3);
  EXPECT_TRUE(handler.last_character_device);
  // Without a handler the write fails at once with the same error. Clearing the pointer also
  // matters because the handler is a local that is destroyed before d.
  d->set_critical_error_handler(nullptr);
  EXPECT_EQ(d->write(h.value, "x", 1).error, DosError::write_fault);
  EXPECT_EQ(d->close(h.value), DosError::none);

  // A file named by the variable collects output, with or without path and colon.
  for (const char* name : {"LPT2", "lpt2:", "C:\\SOME\\LPT2.TXT"}) {
    auto p = d->create(name);
    ASSERT_TRUE(p.ok()) << name;
    EXPECT_FALSE(d->is_device(p.value));
    EXPECT_TRUE(d->write(p.value, "line\r\n", 6).ok());
    EXPECT_EQ(d->close(p.value), DosError::none);
  }
  // Three lines remain after three create calls, so create appends to a printer file instead of
  // emptying it.
  EXPECT_EQ(dir.read("printer.out"), "line\r\nline\r\nline\r\n");
  EXPECT_FALSE(fs::exists(dir.path() / "lpt2"));

  auto n = d->open("NUL", OpenMode::write);
  ASSERT_TRUE(n.ok());
  // NUL discards the data but reports all four bytes as written, so callers see no short write.
  EXPECT_EQ(d->write(n.value, "gone", 4).value, 4);
  EXPECT_EQ(d->close(n.value), DosError::none);
}

}  // namespace
}  // namespace bl
