// The Edit menu as the menu bar runs it, and what it leaves for the eXit menu.
#include <gtest/gtest.h>

#include <filesystem>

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
  EXPECT_FALSE(erase.program->current_file().backup_made);
  EXPECT_NE(erase.row(6, 57, 75), " Erase Backup file ") << "no backup left to offer";
}

}  // namespace
}  // namespace bl::test
