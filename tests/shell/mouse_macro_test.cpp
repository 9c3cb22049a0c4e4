// The mouse and the keyboard macro wired into the whole program.
#include <gtest/gtest.h>

#include "platform/key_event.h"
#include "shell_scenario.h"

namespace bl::test {
namespace {

TEST(MouseAndMacro, TheMiddleButtonOpensHelpAndFramesCarryTheMouseMark) {
  Scenario s;
  s.add_help_file();
  ScriptedMouse& mouse = s.tp->mouse;
  mouse.present = true;
  bool clicked = false;
  s.tp->keyboard.on_poll = [&] {
    // Once the bar waits: the middle button, held for three looks, then released; the
    // click is given at the release, while the keyboard idles.
    if (clicked || s.row(25, 1, 8) != "F1►Help│") return;
    clicked = true;
    for (int i = 0; i < 3; ++i) mouse.push({kMouseMiddle, 320, 100});
    mouse.push({0, 320, 100});
    // Each report ends a wait of the keyboard, as the terminal's reports do: a look each.
    for (int i = 0; i < 8; ++i) s.tp->keyboard.push_idle(25);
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
  EXPECT_EQ(s.program->settings().button_key_4, -scan::F1) << "the other mouse values keep their defaults";
  EXPECT_EQ(s.program->settings().left_button, 1);
}

}  // namespace
}  // namespace bl::test
