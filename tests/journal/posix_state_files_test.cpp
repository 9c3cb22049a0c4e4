/*
 * Runs the state-file store against real temporary folders: positioned reads and writes, folders
 * that can't be used, and a lock contended by two stores. The tests that touch files each build
 * their own TempDir, so they share nothing on disk. The last one works on the process environment
 * instead, and puts it back.
 */
#include "platform/host/posix_state_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "support/test_platform.h"

namespace bl {
namespace {

TEST(PosixStateFiles, FolderIsMadeWithItsParentsAndHoldsFiles) {
  test::TempDir dir;
  auto store = make_posix_state_files((dir.path() / "a" / "b" / "bytelore").string());
  ASSERT_TRUE(store->ready());
  auto f = store->open("x.journal", true);
  ASSERT_NE(f, nullptr);
  // Writing 4 bytes at offset 4 of a new file leaves a gap before them, so the size listed below
  // is 4 + 4 = 8.
  ASSERT_TRUE(f->write_at(4, "abcd", 4));
  ASSERT_TRUE(f->sync());
  char back[4];
  ASSERT_TRUE(f->read_at(4, back, 4));
  EXPECT_EQ(std::string(back, 4), "abcd");
  // Bytes 6 to 9 are asked for but the file ends at 8; the two that exist must not pass for a
  // success.
  EXPECT_FALSE(f->read_at(6, back, 4)) << "a read past the end fails whole";
  ASSERT_EQ(store->list("x.").size(), 1u);
  EXPECT_EQ(store->list("x.")[0].size, 8);
  EXPECT_TRUE(store->sync_folder());
  EXPECT_GT(store->free_bytes(), 0);
}

// A folder that is a file, or one that cannot be written: not usable, never a crash.
TEST(PosixStateFiles, FolderThatIsAFileOrUnwritableIsNotReady) {
  test::TempDir dir;
  dir.write("file", "x");
  EXPECT_FALSE(make_posix_state_files((dir.path() / "file").string())->ready());
  EXPECT_FALSE(make_posix_state_files((dir.path() / "file" / "below").string())->ready());
  if (geteuid() != 0) {  // root writes anywhere
    std::filesystem::create_directory(dir.path() / "locked");
    // Mode 0500 lets the folder be entered but not added to. The check below is an EXPECT, so a
    // failure still reaches the chmod that restores write access.
    chmod((dir.path() / "locked").c_str(), 0500);
    EXPECT_FALSE(make_posix_state_files((dir.path() / "locked" / "bytelore").string())->ready());
    chmod((dir.path() / "locked").c_str(), 0700);
  }
}

TEST(PosixStateFiles, LockIsHeldAgainstASecondHolderUntilReleased) {
  test::TempDir dir;
  auto one = make_posix_state_files(dir.path().string());
  // A second store on the same folder: the lock has to show across store objects, not just within
  // one.
  auto two = make_posix_state_files(dir.path().string());
  auto held = one->lock("1-2.lock");
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(two->lock("1-2.lock"), nullptr);
  held.reset();
  EXPECT_NE(two->lock("1-2.lock"), nullptr);
}

TEST(PosixStateFiles, DefaultFolderFollowsXdgStateHomeThenHome) {
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  // The values are copied before the first setenv, which may invalidate what getenv returned;
  // afterwards the two pointers serve only as "was it set" flags.
  const std::string saved_state = state ? state : "", saved_home = home ? home : "";
  setenv("XDG_STATE_HOME", "/s", 1);
  setenv("HOME", "/h", 1);
  EXPECT_EQ(default_state_folder(), "/s/bytelore");
  unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(default_state_folder(), "/h/.local/state/bytelore");
  if (state) setenv("XDG_STATE_HOME", saved_state.c_str(), 1);
  if (home) setenv("HOME", saved_home.c_str(), 1);
  else unsetenv("HOME");
}

}  // namespace
}  // namespace bl
