// The search for the program's companion files, on a small in-memory directory tree.
#include "options/program_files.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/fake/no_files_dos.h"

namespace bl {
namespace {

// DOS with a fixed set of files (full DOS paths); find-first matches a name exactly or
// NAME.* for any extension, and records what it was asked.
class FileSetDos final : public NoFilesDos {
 public:
  // A set is sorted, so when several files match a pattern, find_first returns the first by name.
  std::set<std::string> files;
  std::string cwd = "C:\\WORK";
  // Empty stands for a PATH that is not set, which differs from one set to an empty string.
  std::optional<std::string> path;
  std::string program = "C:\\TOOLS\\BYTELORE.EXE";
  std::vector<std::string> asked;
  std::vector<uint8_t> masks;

  DosResult<FindEntry> find_first(std::string_view pattern, uint8_t mask, FindState&) override {
    asked.emplace_back(pattern);
    masks.push_back(mask);
    const std::string p(pattern);
    for (const auto& f : files) {
      const bool any_ext = p.size() > 2 && p.ends_with(".*");
      // Drops just the '*', so the dot stays and "BYTELORE.*" cannot match a longer name such as
      // BYTELORE2.EXE. The search for a backslash behind the stem rejects files in deeper
      // directories.
      const std::string stem = any_ext ? p.substr(0, p.size() - 1) : p;
      if (f == p || (any_ext && f.starts_with(stem) && f.find('\\', stem.size()) == std::string::npos))
        return FindEntry{f.substr(f.rfind('\\') + 1), attr::archive, 1, {}};
    }
    return DosError::no_more_files;
  }
  std::string current_directory() override { return cwd; }
  DosError set_current_directory(std::string_view) override { return DosError::none; }
  std::optional<std::string> getenv(std::string_view name) override {
    return name == "PATH" ? path : std::nullopt;
  }
  std::string program_path() override { return program; }

};

TEST(ProgramFiles, StartDirectoryThenPathThenTheProgramsDirectory) {
  // The position counts entries of the search list from 1, so C:\BIN, after the start directory
  // and C:\DOS, is 3. A result of 0 means not found, and found_path is then the bare name.
  struct Case {
    std::set<std::string> files;
    int16_t position;
    std::string found;
  };
  const Case cases[] = {
      {{"C:\\WORK\\BYTELORE.CFG", "C:\\BIN\\BYTELORE.CFG", "C:\\TOOLS\\BYTELORE.CFG"}, 1, "C:\\WORK\\BYTELORE.CFG"},
      {{"C:\\BIN\\BYTELORE.CFG", "C:\\TOOLS\\BYTELORE.CFG"}, 3, "C:\\BIN\\BYTELORE.CFG"},
      {{"D:\\UTIL\\BYTELORE.CFG", "C:\\TOOLS\\BYTELORE.CFG"}, 4, "D:\\UTIL\\BYTELORE.CFG"},
      {{"C:\\TOOLS\\BYTELORE.CFG"}, 5, "C:\\TOOLS\\BYTELORE.CFG"},
      {{}, 0, "BYTELORE.CFG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.found);
    FileSetDos dos;
    dos.files = c.files;
    dos.path = "C:\\DOS;C:\\BIN;D:\\UTIL";  // no ';' at its end
    ProgramFiles pf(dos);
    EXPECT_EQ(pf.find_program_file("BYTELORE.CFG"), c.position);
    EXPECT_EQ(pf.found_path, c.found);
    EXPECT_EQ(pf.search_list, "C:\\WORK;C:\\DOS;C:\\BIN;D:\\UTIL;C:\\TOOLS;");
    for (const uint8_t m : dos.masks) EXPECT_EQ(m, 0x23);
  }
}

TEST(ProgramFiles, EntriesAreJoinedWithOneBackslashAndEmptyOnesCount) {
  FileSetDos dos;
  dos.cwd = "C:\\";
  // The list has six entries but five are asked for: the empty one is skipped, yet keeps its place
  // as number 2. A backslash is added to "BIN", but not after "C:" or after an entry that already
  // ends in one.
  dos.path = ";C:;BIN;C:\\LIB\\;";
  dos.program = "A:\\BYTELORE.EXE";
  ProgramFiles pf(dos);
  EXPECT_EQ(pf.find_program_file("X.HLP"), 0);
  EXPECT_EQ(pf.found_path, "X.HLP");
  EXPECT_EQ(dos.asked, (std::vector<std::string>{"C:\\X.HLP", "C:X.HLP", "BIN\\X.HLP", "C:\\LIB\\X.HLP",
                                                 "A:\\X.HLP"}));
  dos.files = {"A:\\X.HLP"};
  EXPECT_EQ(pf.find_program_file("X.HLP"), 6) << "the empty entry after C:\\ is counted";
}

// "D:" alone names the drive's current directory, not its root: a program kept in a
// root must be looked for in that root even when the drive's current directory is
// elsewhere.
TEST(ProgramFiles, AProgramInARootIsLookedForInThatRoot) {
  FileSetDos dos;
  dos.cwd = "D:\\SUB";
  dos.program = "D:\\BYTELORE.EXE";
  dos.files = {"D:\\BYTELORE.CFG"};
  ProgramFiles pf(dos);
  // PATH is not set here, so the program's directory directly follows the start directory.
  EXPECT_EQ(pf.find_program_file("BYTELORE.CFG"), 2);
  EXPECT_EQ(pf.found_path, "D:\\BYTELORE.CFG");
  EXPECT_EQ(pf.search_list, "D:\\SUB;D:\\;");
}

TEST(ProgramFiles, ANameWithoutExtensionMatchesAnyAndNamesTheFileFound) {
  FileSetDos dos;
  dos.files = {"C:\\TOOLS\\BYTELORE.EXE"};
  ProgramFiles pf(dos);
  // The pattern asked for ends in ".*", but found_path takes the real name from the entry that
  // find-first returned.
  EXPECT_EQ(pf.find_program_file("BYTELORE"), 2);
  EXPECT_EQ(dos.asked.back(), "C:\\TOOLS\\BYTELORE.*");
  EXPECT_EQ(pf.found_path, "C:\\TOOLS\\BYTELORE.EXE");
}

TEST(ProgramFiles, ALongPathLosesItsLastEntriesButNeverTheProgramsDirectory) {
  FileSetDos dos;
  std::string path;
  // PATH comes to 350 characters. With 8 for C:\WORK; and 9 for C:\TOOLS; there is room for 227 of
  // them: the ten short entries and 16 long ones, 241 in all, where one more would make 250.
  for (int i = 0; i < 40; ++i) path += "C:\\DIR" + std::to_string(i) + ";";  // 40 x 8 or 9
  dos.path = path;
  dos.files = {"C:\\TOOLS\\BYTELORE.CFG"};
  ProgramFiles pf(dos);
  EXPECT_NE(pf.find_program_file("BYTELORE.CFG"), 0);
  EXPECT_EQ(pf.found_path, "C:\\TOOLS\\BYTELORE.CFG");
  EXPECT_LE(pf.search_list.size(), 244u);
  EXPECT_TRUE(pf.search_list.starts_with("C:\\WORK;C:\\DIR0;C:\\DIR1;")) << pf.search_list;
  EXPECT_TRUE(pf.search_list.ends_with(";C:\\TOOLS;")) << pf.search_list;
  EXPECT_EQ(pf.search_list.find("C:\\DIR39"), std::string::npos);
  // An entry takes at most 9 characters with its ';', so a list of 234 or fewer would have had
  // room for another.
  EXPECT_GT(pf.search_list.size(), 244u - 10) << "only what does not fit is left out";
}

TEST(ProgramFiles, TheListIsBuiltOnceForTheRun) {
  FileSetDos dos;
  ProgramFiles pf(dos);
  // This search finds nothing, but it builds the list from C:\WORK. The later change of directory
  // therefore has no effect, and the file placed there is not found.
  pf.find_program_file("A.B");
  dos.cwd = "C:\\ELSEWHERE";
  dos.files = {"C:\\ELSEWHERE\\A.B"};
  EXPECT_EQ(pf.find_program_file("A.B"), 0);
  EXPECT_EQ(pf.search_list, "C:\\WORK;C:\\TOOLS;");
}

}  // namespace
}  // namespace bl
