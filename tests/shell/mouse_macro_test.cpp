// The mouse and the keyboard macro wired into the whole program.
#include <gtest/gtest.h>

#include "platform/key_event.h"
#include "shell_scenario.h"

namespace bl::test {
namespace {

TEST(MouseAndMacro, TheMiddleButtonOpensHelpAndFramesCarryTheMouseMark) {
  Scenario s;
  s.tp->dir->write("BYTELORE.HLP",
                   "\f\r\n0Index\r\nindex text\r\n"
                   "\f\r\n1Files\r\nfile text\r\n"
                   "\f\r\n2Main menu\r\nTHE MAIN MENU BAR HELP\r\n"
                   "\f\r\n");
  ScriptedMouse& mouse = s.tp->mouse;
  mouse.present = true;
  bool clicked = false;
  s.tp->keyboard.on_poll = [&] {
    // Once the bar waits: the middle button, held for three looks, then released.
    if (clicked || s.row(25, 1, 8) != "F1►Help│") return;
    clicked = true;
    for (int i = 0; i < 3; ++i) mouse.push({kMouseMiddle, 320, 100});
    mouse.push({0, 320, 100});
  };
  ASSERT_FALSE(s.run());
  EXPECT_TRUE(clicked);
  EXPECT_NE(s.screen().find("THE MAIN MENU BAR HELP"), std::string::npos) << s.screen();
  EXPECT_EQ(s.row(1, 1, 3), "╒■╡");
  EXPECT_EQ(mouse.ratio_h, 128) << "the default sensitivity handed to the driver";
  EXPECT_EQ(mouse.ratio_v, 64);
}

TEST(MouseAndMacro, WithoutAMouseFramesHaveNoMark) {
  Scenario s;
  ASSERT_FALSE(s.run());
  EXPECT_EQ(s.row(1, 1, 3), "╒═╡");
}

TEST(MouseAndMacro, AMacroRecordedOnTheBarReplaysThere) {
  Scenario s;
  s.tp->dir->write("data.txt", "bytes");
  s.key(scan::AltD);
  s.keys(" ");
  s.key(scan::Right);
  s.key(scan::AltD);
  s.keys(" ");
  s.key(scan::AltR);
  ASSERT_FALSE(s.run({"/G0", "/MX300", "/Fdata.txt"}));
  EXPECT_EQ(s.program->main_menu().bar.current, 3) << "Right typed, then Right replayed";
  EXPECT_EQ(s.row(1, 78, 79), "M√");
  EXPECT_EQ(s.program->settings().mickeys_per_pixel_x, 300) << "an option's value stays";
  EXPECT_EQ(s.program->settings().button_key_4, 0) << "the other mouse values untouched";
}

}  // namespace
}  // namespace bl::test
