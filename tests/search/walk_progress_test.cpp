#include <gtest/gtest.h>

#include "search/walk_progress.h"
#include "viewer/viewer_fixture.h"

namespace bl::test {
namespace {

struct ScriptedEscape final : EscapePoll {
  bool escape_pressed() override {
    ++asked;
    return answer;
  }
  int asked = 0;
  bool answer = false;
};

struct WalkProgressTest : ViewerTest {
  ScriptedEscape escape;
  // The first n characters of the box's line.
  std::string box_line(int n) const {
    const WindowDesc& box = ui.messages.action_window;
    return row_text(ui.video, box.y + 1, box.x + 1, box.x + n);
  }
};

// A pass shorter than the quiet time shows nothing and asks for no key (keys typed
// meanwhile wait for the key wait after it); a longer one shows where it is a few times
// a second, asks each time, and stops when the user says so.
TEST_F(WalkProgressTest, QuietAtFirstThenShownAskedAndStopped) {
  {
    WalkProgress progress(ui, "Count", 1'000'000, &escape);
    EXPECT_FALSE(progress.at(0));
    tp->clock.advance_ms(WalkProgress::kQuietMs - 1);
    EXPECT_FALSE(progress.at(100));
    EXPECT_EQ(escape.asked, 0);
    EXPECT_EQ(ui.messages.action_depth, 0);

    tp->clock.advance_ms(1);
    EXPECT_FALSE(progress.at(500'000));
    EXPECT_EQ(escape.asked, 1);
    ASSERT_EQ(ui.messages.action_depth, 1);
    EXPECT_EQ(box_line(20), " Count  500000  50% ");

    EXPECT_FALSE(progress.at(600'000));  // too soon for another look
    EXPECT_EQ(escape.asked, 1);
    EXPECT_EQ(box_line(20), " Count  500000  50% ");

    tp->clock.advance_ms(WalkProgress::kRefreshMs);
    escape.answer = true;
    EXPECT_TRUE(progress.at(700'000));
    EXPECT_TRUE(progress.stopped());
    EXPECT_TRUE(progress.at(800'000));  // stays stopped without asking again
    EXPECT_EQ(escape.asked, 2);
  }
  EXPECT_EQ(ui.messages.action_depth, 0);  // the box closes with the pass
}

TEST_F(WalkProgressTest, APassWithoutEscapeRunsToItsEnd) {
  WalkProgress progress(ui, "Replace", 10'000'000'000, nullptr);
  tp->clock.advance_ms(WalkProgress::kQuietMs);
  EXPECT_FALSE(progress.at(10'000'000'000));
  EXPECT_EQ(box_line(26), " Replace 10000000000 100% ");
}

}  // namespace
}  // namespace bl::test
