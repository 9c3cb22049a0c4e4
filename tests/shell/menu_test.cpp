/*
 * Drives the main menu bar and its eXit pull-down with key scripts through the whole program, and
 * checks which function ran, what is drawn and what became of the files on the disk. Files and
 * keys have to be in place before run(), which takes keys until none are left. It gives false at
 * that point and true when the program ended by itself, as Return to DOS makes it do. The screen
 * can be read only where a script ends, so a test that looks at several moments uses one Scenario
 * for each, with a longer script every time.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/key_event.h"
#include "shell_scenario.h"

namespace bl::test {
namespace {

constexpr int kEsc = 0x1B, kEnter = 0x0D;

// Keys are plain characters or, as negative numbers, extended keys by scan code.
using Keys = std::vector<int>;

void push(Scenario& s, const Keys& keys) {
  for (int k : keys) k < 0 ? s.key(-k) : s.tp->keyboard.push_char(k);
}

// The first item of the pull-down fills the 19 cells from column 57 to 75 of row 4, trailing
// blanks included, so this text is there only while the menu is drawn.
bool exit_menu_shown(const Scenario& s) { return s.row(4, 57, 75) == " Return to DOS     "; }

TEST(MainMenuBar, KeysChooseTheFunction) {
  struct Case {
    const char* what;
    bool with_file;
    Keys keys;
    int16_t menu_choice;  // the function last run
    bool exit_menu;       // the eXit pull-down is waiting
  };
  // Functions are numbered 1 to 5 from left to right. Without a file the bar passes over 2, 3 and
  // 4, so Right from setUp lands on 5. The number outlives the menu it opened: after Esc, Esc it
  // is still 5 although the pull-down is closed, and it is 0 as long as nothing has been chosen.
  const Case cases[] = {
      {"V without a file chooses setUp", false, {'V'}, 1, false},
      {"Alt+V without a file chooses setUp", false, {-scan::AltV}, 1, false},
      {"u chooses setUp", true, {'u'}, 1, false},
      {"Right from setUp skips to eXit without a file", false, {-scan::Right, kEnter}, 5, true},
      {"Right from setUp goes to View with a file", true, {-scan::Right, kEnter}, 2, false},
      {"Esc", false, {kEsc}, 5, true},
      {"F10", false, {-scan::F10}, 5, true},
      {"Alt+X", false, {-scan::AltX}, 5, true},
      {"x", true, {'x'}, 5, true},
      {"Left from setUp wraps to eXit", false, {-scan::Left, kEnter}, 5, true},
      {"an unused key chooses nothing", false, {'q'}, 0, false},
      // In the exit menu, keys it does not use go back to the bar.
      {"Right in eXit opens setUp", false, {kEsc, -scan::Right}, 1, false},
      {"Left in eXit goes to Print", true, {kEsc, -scan::Left}, 4, false},
      {"E in eXit falls back to setUp without a file", false, {kEsc, 'E'}, 1, false},
      {"Alt+X in eXit reopens eXit", false, {kEsc, -scan::AltX}, 5, true},
      {"Esc in eXit returns to the bar", false, {kEsc, kEsc}, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario s;
    s.tp->dir->write("data.txt", "hello");
    push(s, c.keys);
    // data.txt is on the disk in every case; only the /F option opens it, and the choices on the
    // bar depend on that.
    ASSERT_FALSE(s.run(c.with_file ? std::vector<std::string>{"/G0", "/Fdata.txt"}
                                   : std::vector<std::string>{"/G0"}));
    EXPECT_EQ(s.program->main_menu().menu_choice, c.menu_choice);
    EXPECT_EQ(exit_menu_shown(s), c.exit_menu) << s.screen();
  }
}

// Choosing Print or Edit marks it on the bar and opens its pull-down; the main screen
// around the pull-down stays as it was.
TEST(MainMenuBar, PrintAndEditChosenMarkTheirItemOverTheMainScreen) {
  const struct {
    const char* what;
    Keys keys;
    int16_t menu_choice;
    int column;
    int first_row, last_row;  // the rows compared: each pull-down has its own key-help
    int pull_left, pull_right, pull_bottom;  // the pull-down's cells within them (none: 0)
  } cases[] = {{"p chooses Print", {'p'}, 4, 48, 10, 24, 0, 0, 0},
               {"E in eXit chooses Edit", {kEsc, 'E'}, 3, 33, 3, 24, 33, 55, 11}};
  // The picture to compare with: the same file is open, but q chooses nothing, so no pull-down
  // covers the main screen.
  Scenario idle;
  idle.tp->dir->write("data.txt", "hello");
  push(idle, {'q'});
  ASSERT_FALSE(idle.run({"/G0", "/Fdata.txt"}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario s;
    s.tp->dir->write("data.txt", "hello");
    push(s, c.keys);
    ASSERT_FALSE(s.run({"/G0", "/Fdata.txt"}));
    EXPECT_EQ(s.program->main_menu().menu_choice, c.menu_choice);
    EXPECT_EQ(s.attr(c.column, 2), 0x9F) << "the item stays marked";
    for (int y = c.first_row; y <= c.last_row; ++y) {
      // Down to pull_bottom only the cells beside the pull-down are compared: for Edit, columns 1
      // to 32 and 56 to 80 of rows 3 to 11. Print has 0 here, so its rows 10 to 24 are all
      // compared whole.
      if (y <= c.pull_bottom) {
        EXPECT_EQ(s.row(y, 1, c.pull_left - 1), idle.row(y, 1, c.pull_left - 1)) << "row " << y << "\n" << s.screen();
        EXPECT_EQ(s.row(y, c.pull_right + 1, 80), idle.row(y, c.pull_right + 1, 80)) << "row " << y;
      } else {
        EXPECT_EQ(s.row(y), idle.row(y)) << "row " << y << "\n" << s.screen();
      }
    }
  }
}

TEST(MainMenuBar, ChosenItemGivesThePullDownColumn) {
  Scenario s;
  s.tp->dir->write("data.txt", "hello");
  push(s, {'P'});
  ASSERT_FALSE(s.run({"/G0", "/Fdata.txt"}));
  // Print is the fourth item, and items are 15 columns apart with their blank: 3 + 3 x 15 = 48.
  EXPECT_EQ(s.program->pulldown_column(), 48);
  EXPECT_EQ(s.attr(48, 2), 0x9F) << "Print stays marked";
}

TEST(ExitMenu, ReturnToDosEndsTheRunAndLeavesTheScreenForTheShell) {
  Scenario s;
  s.tp->dir->write("sub/data.txt", "hello");
  push(s, {kEsc, kEnter});
  ASSERT_TRUE(s.run({"/G0", "/DC:\\SUB", "/Fdata.txt"}));
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.program->settings().data_path, "C:\\SUB");
  EXPECT_EQ(s.tp->dos().current_directory(), "C:\\") << "back in the start directory";
  EXPECT_FALSE(s.program->current_file().is_open());

  const VideoMemory& v = s.tp->console.last_presented;
  EXPECT_EQ(row_glyphs(v, 25, 1, 15), "◄!►Please Wait│");
  EXPECT_EQ(v.cursor_x, 1);
  EXPECT_EQ(v.cursor_y, 24);
  EXPECT_EQ(v.cursor_shape, 1);
  // With blinking on again the top bit of an attribute means flashing text, so a cell such as the
  // frame's 8Fh must have lost it by now.
  EXPECT_TRUE(v.blink);
  for (const Cell& c : v.cells) ASSERT_EQ(c.attr & 0x80, 0) << "a bright background would blink";
  EXPECT_EQ(row_glyphs(v, 24, 1, 27), "╘╡ BYTELORE Version 1.10 ╞═");
}

TEST(ExitMenu, MonochromeQuitLeavesAttributesAlone) {
  Scenario s;
  s.tp->console.monochrome = true;
  s.tp->console.ega = false;
  push(s, {kEsc, 'R'});
  ASSERT_TRUE(s.run());
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.attr(1, 1), 0x0F);
}

TEST(ExitMenu, TwoItemsWithoutABackup) {
  Scenario s;
  push(s, {kEsc});
  ASSERT_FALSE(s.run());
  EXPECT_EQ(s.program->exit_menu().window.rows, 2);
  EXPECT_EQ(s.row(5, 57, 75), " save Options      ");
  // Two items take rows 4 and 5, and the frame closes on row 6. A third item would stand on row 6
  // itself, which is why the backup tests look at this row.
  EXPECT_EQ(s.row(6, 56, 76), "╚═══════════════════╝");
  EXPECT_EQ(s.attr(57, 4), 0xF9) << "the bar starts on Return to DOS";
}

TEST(ExitMenu, EraseBackupDeletesTheBackupThisRunMadeAndSaysSo) {
  Scenario s;
  s.tp->dir->write("data.txt", "hello");
  // After the message the Edit pull-down is still open, so the first Esc goes back to the bar and
  // the second one opens eXit.
  s.keys("EB ");  // Edit, Backup before edit, the message
  push(s, {kEsc, kEsc});
  ASSERT_FALSE(s.run({"/G0", "/Fdata.txt"}));
  ASSERT_EQ(s.program->exit_menu().window.rows, 3);
  EXPECT_EQ(s.row(6, 57, 75), " Erase Backup file ");
  EXPECT_EQ(s.attr(57, 6), 0xF9) << "the bar starts on Erase Backup file";

  Scenario erase;
  erase.tp->dir->write("data.txt", "hello");
  erase.keys("EB ");
  // Enter alone is enough, because the bar starts on the third item when there is a backup to
  // erase.
  push(erase, {kEsc, kEsc, kEnter});
  ASSERT_FALSE(erase.run({"/G0", "/Fdata.txt"}));
  EXPECT_FALSE(std::filesystem::exists(erase.tp->dir->path() / "data.bk!"));
  EXPECT_EQ(erase.tp->dir->read("data.txt"), "hello");
  EXPECT_NE(erase.row(21).find(" File C:\\DATA.BK! erased. "), std::string::npos) << erase.screen();

  Scenario after;
  after.tp->dir->write("data.txt", "hello");
  after.keys("EB ");
  // Here E picks the item by its letter, and the blank answers the message about the erased file,
  // after which the eXit menu opens again.
  push(after, {kEsc, kEsc, 'E', ' '});
  ASSERT_FALSE(after.run({"/G0", "/Fdata.txt"}));
  EXPECT_EQ(after.program->exit_menu().window.rows, 2) << "reopened without the third item";
  EXPECT_FALSE(after.program->current_file().backup_made());
  EXPECT_EQ(after.row(6, 56, 76), "╚═══════════════════╝");
}

// Erase Backup is never offered for a file this run did not make as a backup of another:
// not for a .BK! file left by an earlier run, and not for the open file itself when its
// own name is a backup name (erasing it would delete the file being viewed).
TEST(ExitMenu, NoEraseBackupForABackupThisRunDidNotMake) {
  struct Case {
    const char* what;
    const char* open;
    const char* keys;  // ending in the eXit menu
  };
  const Case cases[] = {
      {"a backup left by an earlier run", "data.txt", "\x1B"},
      {"the open file is a backup", "data.bk!", "\x1B"},
      {"the open file is a backup and Backup before edit was chosen", "data.bk!", "EB  \x1B\x1B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario s;
    s.tp->dir->write("data.txt", "hello");
    // These bytes differ from those of data.txt, so a backup written over them would show when the
    // file is read back.
    s.tp->dir->write("data.bk!", "the user's bytes");
    s.keys(c.keys);
    ASSERT_FALSE(s.run({"/G0", std::string("/F") + c.open}));
    // The row count below says something about the offer only if the script really ended in the
    // eXit menu.
    ASSERT_TRUE(exit_menu_shown(s)) << s.screen();
    EXPECT_EQ(s.tp->dir->read("data.bk!"), "the user's bytes");
    EXPECT_EQ(s.program->exit_menu().window.rows, 2) << s.screen();
  }
}

}  // namespace
}  // namespace bl::test
