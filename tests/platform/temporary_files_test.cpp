// The registry of temporary files that a signal ending the program removes.
#include "platform/host/temporary_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "support/test_platform.h"

namespace bl::test {
namespace {

namespace fs = std::filesystem;

std::string make(const TempDir& dir, const std::string& name) {
  return dir.write(name, "half a copy").string();
}

TEST(TemporaryFiles, RemovedUnlessKeptAndRegisteredOnlyWhileTheyLive) {
  TempDir dir;
  const int before = registered_temporary_files();
  const std::string dropped = make(dir, "dropped"), kept = make(dir, "kept");
  {
    TemporaryFile a(dropped), b(kept);
    EXPECT_TRUE(a.registered() && b.registered());
    EXPECT_EQ(registered_temporary_files(), before + 2);
    b.kept();  // renamed into place
    EXPECT_EQ(registered_temporary_files(), before + 1);
  }
  EXPECT_FALSE(fs::exists(dropped));
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_EQ(registered_temporary_files(), before);
}

// What a signal's way out does: every registered file goes, the table is empty again.
TEST(TemporaryFiles, TheSignalPathRemovesEveryRegisteredFile) {
  TempDir dir;
  std::vector<std::string> paths;
  std::vector<std::unique_ptr<TemporaryFile>> temporaries;
  for (int i = 0; i < 3; ++i) {
    paths.push_back(make(dir, "t" + std::to_string(i)));
    temporaries.push_back(std::make_unique<TemporaryFile>(paths.back()));
  }
  remove_temporary_files();
  for (const std::string& p : paths) EXPECT_FALSE(fs::exists(p)) << p;
  EXPECT_EQ(registered_temporary_files(), 0);
  temporaries.clear();  // their own removal finds nothing left: no harm
}

// A full table still lets the file be made; only its maker removes it then.
TEST(TemporaryFiles, BeyondTheTableAFileIsNotRegisteredButStillRemovedByItsMaker) {
  TempDir dir;
  std::vector<std::unique_ptr<TemporaryFile>> held;
  for (int i = registered_temporary_files(); i < kTemporaryFileSlots; ++i)
    held.push_back(std::make_unique<TemporaryFile>(make(dir, "held" + std::to_string(i))));
  const std::string extra = make(dir, "extra");
  {
    TemporaryFile t(extra);
    EXPECT_FALSE(t.registered());
  }
  EXPECT_FALSE(fs::exists(extra));
}

}  // namespace
}  // namespace bl::test
