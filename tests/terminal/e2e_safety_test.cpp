// The real program in a pseudo-terminal where the user's files are at stake: nothing the
// user owns is erased, overwritten or written through a planted link, and nothing freezes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "pty_harness.h"

namespace bl::test {
namespace {

namespace fs = std::filesystem;

// A folder the program starts in, with HOME and the state folder inside it.
struct SafetyFolder : E2eFolder {
  SafetyFolder() : E2eFolder("bs") { fs::create_directories(path / "home"); }
  PtyHarness::Options options() const {
    PtyHarness::Options o;
    o.env = {"HOME=" + (path / "home").string(), "XDG_STATE_HOME=" + (path / "home/state").string()};
    return o;
  }
  bool start(PtyHarness& pty, std::vector<std::string> args, std::string_view ready = "setUp") const {
    args.insert(args.begin(), BYTELORE_PATH);
    return start_program(pty, args, ready, options());
  }
};

TEST(EndToEndSafety, AFileNamedAsABackupIsNeverOfferedForErasing) {
  SafetyFolder folder;
  const std::string data = "the archive the user keeps";
  folder.add_file("archive.bk!", data);
  PtyHarness pty;
  ASSERT_TRUE(folder.start(pty, {"archive.bk!", "/G0"}, "ARCHIVE.BK!")) << pty.screen_text();
  // Backup before edit copies the file onto itself: nothing is made.
  pty.send("EB");
  ASSERT_TRUE(pty.wait_for_text("already exists")) << pty.screen_text();
  pty.send(" ");
  pty.wait_quiet();
  pty.send(" ");
  pty.wait_quiet();
  pty.send("\x1B");
  pty.wait_quiet();
  pty.send("X");
  ASSERT_TRUE(pty.wait_for_text("Return to DOS")) << pty.screen_text();
  EXPECT_EQ(pty.screen_text().find("Erase Backup"), std::string::npos) << pty.screen_text();
  pty.send("\r");  // the bar is on Return to DOS
  ASSERT_TRUE(pty.wait_exit()) << pty.screen_text();
  EXPECT_EQ(folder.read("archive.bk!"), data);
}

}  // namespace
}  // namespace bl::test
