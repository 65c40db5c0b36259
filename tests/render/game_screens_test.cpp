// Every screen of the game drawn offscreen against its committed reference picture in
// tests/render/reference/ (the screens and their scripts: game_screens.h). Every frame of a script is
// drawn onto the offscreen screen unless its picture did not change; the screen's picture at the end
// must be the current frame's, pixel for pixel.
//
// HOWZAT_UPDATE_REFERENCES=1 rewrites the references; look at every one before committing it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "render/game_screens.h"

namespace hz::test {
namespace {

class GameScreens : public GameScreenRun {};

TEST_P(GameScreens, MatchesItsReference) {
  const GameScreen& screen = GetParam();
  ASSERT_NO_FATAL_FAILURE(reach(screen));
  // The screen as the frames left it, each drawn only when its picture changed, and the current
  // frame drawn afresh, as a loop drawing every frame would have left it: the same, pixel for pixel.
  const Image shown = renderer_->shown();
  const Image fresh = renderer_->capture();
  EXPECT_TRUE(matchesReference(screen.name, fresh, screen.tolerance));
  ASSERT_EQ(shown.width, fresh.width);
  ASSERT_EQ(shown.height, fresh.height);
  std::size_t differ = 0;
  for (std::size_t i = 0; i < shown.rgba.size(); i += 4) {
    differ += std::memcmp(&shown.rgba[i], &fresh.rgba[i], 4) != 0 ? 1 : 0;
  }
  EXPECT_EQ(differ, 0u) << "pixels of the screen that skipped still frames differ from the frame drawn afresh";
  EXPECT_LT(renderer_->redraw().framesDrawn(), renderer_->redraw().framesTicked());
}

INSTANTIATE_TEST_SUITE_P(Game, GameScreens, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<GameScreen>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hz::test
