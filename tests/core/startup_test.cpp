// Start-up, the globals and the background/foreground handlers, through the headless driver.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "bank/QuestionBank.h"
#include "core/AppDelegate.h"
#include "core/GameState.h"
#include "engine/settings.h"
#include "platform/storage/file_settings.h"
#include "support/game_driver.h"

namespace {

using testgame::GameDriver;
using testgame::GameOptions;
using testjson::Json;

// One start-up case: the frame size going in, then the orientation line expected in the log and
// the design size expected from it.
struct FrameCase {
  hz::Size frame;
  const char* line;
  float designW, designH;
};

class StartUp : public ::testing::TestWithParam<FrameCase> {};

TEST_P(StartUp, DesignSizeLogLineAndGlobalsOnEveryFrame) {
  const FrameCase c = GetParam();
  GameOptions o;
  o.frame = c.frame;
  GameDriver g(o);
  ASSERT_TRUE(g.launched());
  const Json lines = g.log();
  EXPECT_TRUE(GameDriver::hasLine(lines, c.line));
  // The opposite orientation must be absent, so logging both lines would fail.
  EXPECT_FALSE(GameDriver::hasLine(lines, std::string(c.line) == "Landscape" ? "Portrait" : "Landscape"));
  EXPECT_EQ(g.engine().designSize(), (hz::Size{c.designW, c.designH}));
  EXPECT_EQ(g.engine().view()->name(), "Quillam");
  EXPECT_FALSE(g.engine().depthTest());
  EXPECT_EQ(g.engine().projection(), hz::Projection::TwoD);
  EXPECT_FLOAT_EQ(g.engine().contentScaleFactor(), 1.0f);
  const Json game = g.game();
  EXPECT_TRUE(game["IsIphone5"].boolean());
  EXPECT_EQ(game["I5Width"].num(), 120);
  EXPECT_EQ(game["CurrentLanguage"].integer(), 4);
  EXPECT_EQ(game["CurrentQuestion"].integer(), 1);
  EXPECT_EQ(g.scene(), "SplashScreen");
}

// The three wide frames share the 1024x768 design size although their shapes differ; the tall one
// swaps the two sides.
INSTANTIATE_TEST_SUITE_P(Frames, StartUp,
                         ::testing::Values(FrameCase{{1920, 1080}, "Landscape", 1024, 768},
                                           FrameCase{{1024, 768}, "Landscape", 1024, 768},
                                           FrameCase{{1136, 640}, "Landscape", 1024, 768},
                                           FrameCase{{768, 1024}, "Portrait", 768, 1024}));

TEST(StartUpState, LadderAndBankAreBuiltOnce) {
  GameDriver g;
  ASSERT_EQ(RupeesList.size(), 15u);
  EXPECT_EQ(RupeesList[0], "99");
  EXPECT_EQ(RupeesList[4], "1,99,000");
  EXPECT_EQ(RupeesList[14], "99,99,999");
  EXPECT_EQ(Question[0].size(), 27u);
  EXPECT_EQ(Question[14].size(), 16u);
  const Json bank = g.cmd("bank");
  // The bank reports 20 levels while the ladder has 15 amounts, so a level can exist without
  // questions, as the last one does here.
  ASSERT_EQ(bank["levels"].size(), 20u);
  EXPECT_EQ(bank["levels"][0].size(), 27u);
  EXPECT_EQ(bank["levels"][0][0]["q"].str(), Question[0][0]);
  EXPECT_EQ(bank["levels"][19].size(), 0u);
}

TEST(StartUpState, StoredScaleFromAnEarlierRunIsOneAfterStartUpFlushedTwice) {
  const std::string path = std::string(HOWZAT_BINARY_DIR) + "/startup-settings.txt";
  {
    // Plays the part of an earlier run. It uses the game's own settings header, so the game can
    // read the file, and the scope closes it before the driver opens the same path.
    hz::Settings earlier(std::make_unique<hz::FileSettingsStorage>(path), AppDelegate().description().settingsHeader);
    earlier.setFloat("adScaleRation", 0.83f);
    earlier.setBool("Save_isAdLoaded", true);
    ASSERT_TRUE(earlier.flush());
  }
  GameOptions o;
  o.settingsFile = path;
  GameDriver g(o);
  const Json s = g.settings();
  // The stored 0.83 is put back to 1 during start-up, so a scale left over from an earlier run
  // doesn't carry into this one.
  EXPECT_EQ(s["values"]["adScaleRation"].num(), 1.0);
  EXPECT_TRUE(s["values"]["Save_isAdLoaded"].boolean()) << "start-up leaves the other setting alone";
  EXPECT_EQ(s["flushes"].integer(), 2);
  // Reads the file again through new settings, which shows that the reset reached the disk and not
  // just the game's memory.
  hz::Settings after(std::make_unique<hz::FileSettingsStorage>(path), AppDelegate().description().settingsHeader);
  after.load();
  EXPECT_EQ(after.getFloat("adScaleRation"), 1.0f);
  std::remove(path.c_str());
}

// The game names its own settings: the file start-up writes opens with the game's header line.
TEST(StartUpState, TheStoredSettingsCarryTheGamesHeader) {
  const std::string path = std::string(HOWZAT_BINARY_DIR) + "/startup-header-settings.txt";
  // Removes a file left by an earlier run, whose header could otherwise satisfy the check below.
  std::remove(path.c_str());
  {
    // The scope ends the driver before the file is read.
    GameOptions o;
    o.settingsFile = path;
    GameDriver g(o);
    ASSERT_EQ(g.settings()["flushes"].integer(), 2);
  }
  // Binary mode turns off newline translation, so a stray carriage return would stay in the line
  // and fail the comparison.
  std::ifstream in(path, std::ios::binary);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "howzat-settings 1");
  std::remove(path.c_str());
}

TEST(StartUpState, BackgroundPausesAndMutesForegroundResumesAndRestores) {
  GameDriver g;
  g.cmd("background");
  Json s = g.state();
  EXPECT_TRUE(s["paused"].boolean());
  EXPECT_EQ(s["audio"]["musicVolume"].num(), 0);
  EXPECT_EQ(s["audio"]["effectsVolume"].num(), 0);
  // A longer step than the step(1) below that reaches MainScreen, so the pause must be what holds
  // the splash screen here.
  g.step(3);
  EXPECT_EQ(g.scene(), "SplashScreen") << "no action runs in the background";
  g.cmd("foreground");
  s = g.state();
  EXPECT_FALSE(s["paused"].boolean());
  EXPECT_EQ(s["audio"]["musicVolume"].num(), 0.5);
  EXPECT_EQ(s["audio"]["effectsVolume"].num(), 1);
  g.step(1);
  EXPECT_EQ(g.scene(), "MainScreen");
}

TEST(StartUpState, ForegroundKeepsThePauseWhileAPopupAskedForItAndSoundOffStaysSilent) {
  GameDriver g;
  // These two globals decide what coming to the foreground restores. With a pause requested the
  // game stays paused, and with sound off both volumes stay at 0 instead of going back to 0.5 and
  // 1.
  IsGamePause = true;
  isPlaySond = false;
  g.cmd("background");
  g.cmd("foreground");
  Json s = g.state();
  EXPECT_TRUE(s["paused"].boolean());
  EXPECT_EQ(s["audio"]["musicVolume"].num(), 0);
  EXPECT_EQ(s["audio"]["effectsVolume"].num(), 0);
}

TEST(StartUpState, NewGameResetTouchesOnlyItsThreeGlobals) {
  GameDriver g;
  CurrentQuestion = 12;
  TotalRupees = 7;
  // Slots 0 and 5 are both filled because the reset empties just the first. Slot 5 and IsGamePause
  // are there to show that other state survives.
  PreGeneratedQuestion[0] = {1, 2};
  PreGeneratedQuestion[5] = {3};
  IsGamePause = true;
  newGameReset();
  EXPECT_EQ(CurrentQuestion, 1);
  EXPECT_EQ(TotalRupees, 0.0);
  EXPECT_TRUE(PreGeneratedQuestion[0].empty());
  EXPECT_EQ(PreGeneratedQuestion[5], std::vector<int32_t>{3});
  EXPECT_TRUE(IsGamePause);
}

}  // namespace
