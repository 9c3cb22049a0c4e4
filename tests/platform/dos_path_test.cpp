// Joining a DOS folder and a name, and the folder of a path.
#include <string>

#include <gtest/gtest.h>

#include "platform/dos_path.h"

namespace bl {
namespace {

TEST(DosPath, JoinPutsOneBackslashBetweenFolderAndName) {
  struct Case { std::string folder, name, joined; };
  const Case cases[] = {
      {"C:\\", "A.TXT", "C:\\A.TXT"},
      {"C:\\WORK", "A.TXT", "C:\\WORK\\A.TXT"},
      {"C:\\BIN\\", "A.TXT", "C:\\BIN\\A.TXT"},  // a PATH entry that ends in one
      {"C:", "A.TXT", "C:A.TXT"},                // the drive's current directory
      {"", "A.TXT", "A.TXT"},
  };
  for (const Case& c : cases) EXPECT_EQ(join_dos_path(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

TEST(DosPath, TheFolderOfARootFileKeepsItsBackslash) {
  struct Case { std::string path, folder; };
  const Case cases[] = {
      {"C:\\BYTELORE.EXE", "C:\\"},
      {"C:\\A", "C:\\"},
      {"C:\\A\\B", "C:\\A"},
      {"D:\\TOOLS\\BIN\\BYTELORE.EXE", "D:\\TOOLS\\BIN"},
      {"C:\\", "C:\\"},
      {"NAME.TXT", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(dos_folder_of(c.path), c.folder) << c.path;
}

}  // namespace
}  // namespace bl
