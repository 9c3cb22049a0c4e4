// The main functions and hot keys reached from the menu bar.
#include <gtest/gtest.h>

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

TEST(Wiring, F1OnTheBarShowsTheMainMenuHelpPage) {
  Scenario s;
  // A help file beside the program: pages 0, 1 and 2, each behind a form-feed line.
  s.tp->dir->write("BYTELORE.HLP",
                   "\f\r\n0Index\r\nindex text\r\n"
                   "\f\r\n1Files\r\nfile text\r\n"
                   "\f\r\n2Main menu\r\nTHE MAIN MENU BAR HELP\r\n"
                   "\f\r\n");
  s.key(scan::F1);
  ASSERT_FALSE(s.run());
  EXPECT_TRUE(s.program->ui().keyhelp.help_present());
  EXPECT_NE(s.screen().find("THE MAIN MENU BAR HELP"), std::string::npos) << s.screen();
}

}  // namespace
}  // namespace bl::test
