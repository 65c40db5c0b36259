// Every screen of the game drawn offscreen against its committed reference picture in
// tests/render/reference/ (the screens and their scripts: game_screens.h).
//
// HOWZAT_UPDATE_REFERENCES=1 rewrites the references; look at every one before committing it.
#include <gtest/gtest.h>

#include <string>

#include "render/game_screens.h"

namespace hz::test {
namespace {

class GameScreens : public GameScreenRun {};

TEST_P(GameScreens, MatchesItsReference) {
  const GameScreen& screen = GetParam();
  ASSERT_NO_FATAL_FAILURE(reach(screen));
  EXPECT_TRUE(matchesReference(screen.name, renderer_->capture(), screen.tolerance));
}

INSTANTIATE_TEST_SUITE_P(Game, GameScreens, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<GameScreen>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hz::test
