// The main functions and hot keys reached from the menu bar.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/key_event.h"
#include "shell_scenario.h"

namespace bl::test {
namespace {

TEST(Wiring, ViewShowsThePageWindowWithTheFileAndReturnsToTheBar) {
  Scenario s;
  s.tp->dir->write("data.txt", "Hello, page!");
  s.keys("V");
  ASSERT_FALSE(s.run({"/G0", "/Fdata.txt"}));
  EXPECT_NE(s.row(3).find("┤ FILE═►C:\\DATA.TXT ├"), std::string::npos) << s.screen();
  EXPECT_NE(s.screen().find("Hello, page!"), std::string::npos) << s.screen();

  Scenario back;
  back.tp->dir->write("data.txt", "Hello, page!");
  back.keys("V");
  back.tp->keyboard.push_char(0x1B);
  ASSERT_FALSE(back.run({"/G0", "/Fdata.txt"}));
  EXPECT_EQ(back.screen().find("Hello, page!"), std::string::npos) << "the page window closed";
  EXPECT_EQ(back.program->main_menu().menu_choice, 2);
  EXPECT_EQ(back.row(25, 1, 8), "ESC►eXit") << "waiting on the bar again";
}

// The search state belongs to the file it was found in: a file opened afresh starts with
// no match, an empty history and a search that may match at its start.
TEST(Wiring, OpeningAFileStartsAFreshSearch) {
  Scenario s;
  s.tp->dir->write("data.txt", "xx abc abc");
  s.tp->dir->write("other.txt", "abc");
  s.keys("V");
  s.key(scan::F5);
  s.key(scan::F5);
  s.tp->keyboard.push_char(0x1B);
  ASSERT_FALSE(s.run({"/G0", "/Fdata.txt", "/Sabc"}));
  const SearchState& search = s.program->viewer().search;
  EXPECT_EQ(search.last_found, 7);
  EXPECT_EQ(search.found_count, 2);
  EXPECT_FALSE(search.search_restart);

  s.program->settings().file_name = "other.txt";
  s.program->file_operations().open_file();
  ASSERT_EQ(s.program->current_file().file_name(), "OTHER.TXT");
  EXPECT_LT(search.last_found, 0);
  EXPECT_EQ(search.found_count, 0);
  EXPECT_TRUE(search.search_restart);
}

// A save writes a new option file in place of the old one. When that is the open file,
// the program goes on with the new one: it shows it, and an edit would be written to it
// rather than to the file the save replaced.
TEST(Wiring, SavingTheOptionsIntoTheOpenFileGoesOnWithTheNewFile) {
  struct Case {
    const char* what;
    const char* open;  // the file opened; bytelore.cfg is the option file
    bool link;         // bytelore.cfg a symbolic link to real.cfg
  };
  for (const Case& c : {Case{"the option file itself", "bytelore.cfg", false},
                        Case{"the file the option file links to", "real.cfg", true}}) {
    SCOPED_TRACE(c.what);
    Scenario s;
    const auto real = s.tp->dir->write(c.link ? "real.cfg" : "bytelore.cfg", "/SOLD\r\n");
    if (c.link) std::filesystem::create_symlink(real, s.tp->dir->path() / "bytelore.cfg");
    s.tp->keyboard.push_char(0x1B);  // the eXit menu
    s.keys("O ");                    // save Options; the message answered
    s.tp->keyboard.push_char(0x1B);  // back to the bar
    s.keys("V");
    ASSERT_FALSE(s.run({"/G0", std::string("/F") + c.open}));
    const std::string disk = s.tp->dir->read(c.open);
    ASSERT_TRUE(disk.starts_with("/CCN\r\n")) << "the save wrote the file";
    const CurrentFile& file = s.program->current_file();
    EXPECT_EQ(file.file_size(), static_cast<int64_t>(disk.size()));
    EXPECT_NE(s.row(4).find("/CCN"), std::string::npos) << s.screen();
  }
}

TEST(Wiring, F1OnTheBarShowsTheMainMenuHelpPage) {
  Scenario s;
  s.add_help_file();
  s.key(scan::F1);
  ASSERT_FALSE(s.run());
  EXPECT_TRUE(s.program->ui().keyhelp.help_present());
  EXPECT_NE(s.screen().find("THE MAIN MENU BAR HELP"), std::string::npos) << s.screen();
}

}  // namespace
}  // namespace bl::test
