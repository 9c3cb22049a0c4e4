// The registry of temporary files that a signal ending the program removes: every
// temporary file is registered from its making until it is kept or removed.
#include "platform/host/temporary_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/host_files.h"
#include "support/test_platform.h"

namespace bl::test {
namespace {

namespace fs = std::filesystem;

std::string make(const TempDir& dir) {
  std::string path;
  const int fd = create_temporary_file(dir.path().string(), ".t-", 0600, path);
  EXPECT_GE(fd, 0);
  if (fd >= 0) ::close(fd);
  return path;
}

TEST(TemporaryFiles, RegisteredFromTheirMakingUntilKeptOrRemoved) {
  TempDir dir;
  const int before = registered_temporary_files();
  const std::string dropped = make(dir), kept = make(dir);
  EXPECT_EQ(registered_temporary_files(), before + 2);
  temporary_file_kept(kept);  // renamed into place
  remove_temporary_file(dropped);
  EXPECT_EQ(registered_temporary_files(), before);
  EXPECT_FALSE(fs::exists(dropped));
  EXPECT_TRUE(fs::exists(kept));
  remove_temporary_files();
  EXPECT_TRUE(fs::exists(kept)) << "a kept file is no temporary any more";
}

// What a signal's way out does: every registered file goes, the table is empty again.
TEST(TemporaryFiles, TheSignalPathRemovesEveryRegisteredFile) {
  TempDir dir;
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) paths.push_back(make(dir));
  remove_temporary_files();
  for (const std::string& p : paths) EXPECT_FALSE(fs::exists(p)) << p;
  EXPECT_EQ(registered_temporary_files(), 0);
}

// A full table still lets the file be made; only its maker removes it then.
TEST(TemporaryFiles, BeyondTheTableAFileIsStillMadeAndRemovedByItsMaker) {
  TempDir dir;
  std::vector<std::string> held;
  while (registered_temporary_files() < kTemporaryFileSlots) held.push_back(make(dir));
  const std::string extra = make(dir);
  EXPECT_TRUE(fs::exists(extra));
  EXPECT_EQ(registered_temporary_files(), kTemporaryFileSlots);
  remove_temporary_file(extra);
  EXPECT_FALSE(fs::exists(extra));
  for (const std::string& p : held) remove_temporary_file(p);
  EXPECT_EQ(registered_temporary_files(), 0);
}

}  // namespace
}  // namespace bl::test
