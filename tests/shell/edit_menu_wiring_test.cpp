// The Edit menu as the menu bar runs it, and what it leaves for the eXit menu.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/fake/faulty_dos.h"
#include "shell_scenario.h"

namespace bl::test {
namespace {

constexpr int kEsc = 0x1B, kEnter = 0x0D;

TEST(EditMenuWiring, ABackupMadeThroughEditIsOfferedForErasingInTheExitMenu) {
  Scenario s;
  s.tp->dir->write("data.txt", "keep me");
  // Edit, Backup before edit, the message, Esc to the bar, Esc to eXit.
  s.keys("EB ");
  s.tp->keyboard.push_char(kEsc);
  s.tp->keyboard.push_char(kEsc);
  ASSERT_FALSE(s.run({"/G0", "/Fdata.txt"}));
  EXPECT_EQ(s.tp->dir->read("data.bk!"), "keep me");
  EXPECT_EQ(s.row(6, 57, 75), " Erase Backup file ") << s.screen();

  Scenario erase;
  erase.tp->dir->write("data.txt", "keep me");
  erase.keys("EB ");
  for (int k : {kEsc, kEsc, kEnter, int{' '}}) erase.tp->keyboard.push_char(k);
  ASSERT_FALSE(erase.run({"/G0", "/Fdata.txt"}));
  EXPECT_FALSE(std::filesystem::exists(erase.tp->dir->path() / "data.bk!"));
  EXPECT_FALSE(erase.program->current_file().backup_made());
  EXPECT_NE(erase.row(6, 57, 75), " Erase Backup file ") << "no backup left to offer";
}

// A case change whose second large write fails: the hard-error prompt asks, Retry
// completes it, Abort quits with every 320-byte block either changed or as it was.
TEST(EditMenuWiring, ACaseChangeWhoseWriteFailsPromptsAndNeverLeavesABlockHalfWritten) {
  std::string before(3 << 20, 'a');
  for (size_t i = 0; i < before.size(); i += 7) before[i] = ' ';
  std::string upper = before;
  for (char& c : upper) c = c == 'a' ? 'A' : c;
  for (const char answer : {'R', 'A'}) {
    SCOPED_TRACE(std::string("answer ") + answer);
    auto tp = TestPlatform::with_files();
    tp->keyboard.idle_limit_ms = 0;
    tp->dir->write("data.txt", before);
    FaultyDos faulty(tp->dos());
    Platform platform{tp->console, tp->keyboard, tp->mouse, faulty, tp->clock, tp->speaker, tp->state_files.get()};
    Program program(platform);
    // The run's bytes reach the file once the journal holds their old state: the first write.
    faulty.fail(FaultyDos::Op::write, 1, EIO);
    for (const int k : {int{' '}, int{'E'}, int{'G'}, int{'U'}, int{answer}, int{' '}}) tp->keyboard.push_char(k);
    bool returned = false;
    try {
      EXPECT_EQ(program.run({"/G0", "/Fdata.txt"}), 0);
      returned = true;
    } catch (const ScriptExhausted&) {
    }
    EXPECT_EQ(faulty.failures(), 1) << "one prompt";
    const std::string after = tp->dir->read("data.txt");
    ASSERT_EQ(after.size(), before.size());
    if (answer == 'R') {
      EXPECT_FALSE(returned);
      EXPECT_TRUE(after == upper) << "the retried run changed every letter";
    } else {
      EXPECT_TRUE(returned && program.quit_requested()) << "Abort ends the program";
      EXPECT_TRUE(after == before) << "the failed write was the run's only one";
    }
  }
}

}  // namespace
}  // namespace bl::test
