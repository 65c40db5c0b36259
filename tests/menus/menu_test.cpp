// The splash screen and the main menu, through the headless driver.
#include <gtest/gtest.h>

#include "bank/QuestionBank.h"
#include "core/GameState.h"
#include "menus/MainScreen.h"
#include "support/game_driver.h"

namespace {

using testgame::GameDriver;
using testjson::Json;

// A driver already on the menu, 0.1 s after it was made (the music check has run).
class Menu : public ::testing::Test {
 protected:
  // The last three calls empty the records of sounds, host calls and log lines, so a test sees
  // only what it causes itself. The scene check uses ASSERT so that no test runs on the wrong
  // screen.
  void SetUp() override {
    g.frames(60);  // the splash's second
    ASSERT_EQ(g.scene(), "MainScreen");
    g.frames(6);
    g.audio();
    g.host();
    g.log();
  }
  // Lets every fly-in end.
  void settle() { g.step(3.1); }
  // gtest makes a new fixture for each test, so each starts with its own driver on a fresh splash.
  GameDriver g;
};

TEST(Splash, ShowsOneSecondThenStartsTheMusicOnceAndTheMenu) {
  GameDriver g;
  const Json splash = g.node("splashSprite");
  EXPECT_EQ(splash["picture"].str(), "Splash.png");
  EXPECT_EQ(splash["scale"][0].num(), 1);
  EXPECT_EQ(g.tree()["scene"]["children"][0]["scale"][0].num(), 0.8);
  g.tap(512, 384);  // touches neither skip nor lengthen it
  g.back();
  // The splash lasts 60 frames: after 59 it must still be there, and the next frame brings the
  // menu. The tap and the back key before this must not shift that count.
  g.frames(59);
  EXPECT_EQ(g.scene(), "SplashScreen");
  g.frames(1);
  EXPECT_EQ(g.scene(), "MainScreen");
  EXPECT_TRUE(g.cmd("tree")["transition"].isNull()) << "the splash leaves without a fade";
  // Another second passes before the sounds are read, so a second start of the music would show up
  // as well.
  g.step(1);
  const Json audio = g.audio();
  const auto music = GameDriver::events(audio, "playMusic");
  ASSERT_EQ(music.size(), 1u);
  EXPECT_EQ(music[0]["file"].str(), "CricketMusic.mp3");
  EXPECT_TRUE(music[0]["loop"].boolean());
  EXPECT_EQ(music[0]["t"].num(), 1.0);
}

// The browser downloads the menu's files while the splash shows: the splash stays until they are
// in, and the menu and its music start on the frame they are.
TEST(Splash, StaysUntilTheMenusFilesHaveArrived) {
  GameDriver g;
  double menu = 0;
  // The source holds a reference to the variable, so the test moves the download on just by
  // assigning to it. Groups other than "menu" stay at 0, which shows that the menu does not wait
  // for them.
  g.engine().assets().setProgressSource([&menu](std::string_view group) { return group == "menu" ? menu : 0.0; });
  // The splash's own second and then 90 frames more, so that only the missing files can be holding
  // it.
  g.frames(60 + 90);
  EXPECT_EQ(g.scene(), "SplashScreen");
  EXPECT_TRUE(GameDriver::events(g.audio(), "playMusic").empty());
  EXPECT_TRUE(GameDriver::hasLine(g.log(), "Loading: the menu waits for its files"));
  menu = 1;
  g.frames(1);
  EXPECT_EQ(g.scene(), "MainScreen");
  EXPECT_EQ(GameDriver::events(g.audio(), "playMusic").size(), 1u);
}

TEST(Splash, PortraitWindowScalesThePictureToIt) {
  testgame::GameOptions o;
  o.frame = {768, 1024};
  GameDriver g(o);
  const Json splash = g.node("splashSprite");
  // Each axis is stretched by itself, without keeping the picture's proportions: 768 / 1024 is
  // 0.75 across and 1024 / 768 is about 1.333 up.
  EXPECT_EQ(splash["scale"][0].num(), 0.75);
  EXPECT_NEAR(splash["scale"][1].num(), 1.3333333, 1e-6);
}

TEST_F(Menu, CreationResetsTheGameAndAsksTheHost) {
  // Leaves values behind as a played game would, so that the checks below can tell a reset from a
  // value that was right already.
  CurrentQuestion = 9;
  TotalRupees = 3;
  IsGamePause = true;
  PreGeneratedQuestion[0] = {4};
  PreGeneratedQuestion[2] = {1};
  g.engine().replaceScene(MainScreen::createScene());
  // Checked before any frame has run: the reset belongs to making the scene, not to its first
  // update.
  EXPECT_EQ(CurrentQuestion, 1);
  EXPECT_EQ(TotalRupees, 0);
  EXPECT_FALSE(IsGamePause);
  EXPECT_TRUE(PreGeneratedQuestion[0].empty());
  // Only the first list is emptied; the others keep their questions when the menu is made again.
  EXPECT_EQ(PreGeneratedQuestion[2], std::vector<int32_t>{1});
  const Json calls = g.host();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0]["call"].str(), "showMoreAppBtn");
  EXPECT_EQ(calls[1]["call"].str(), "showPromotionDialog");
  // Long enough for the new menu's music check, which comes within 0.1 s of its making.
  g.step(0.2);
  EXPECT_TRUE(GameDriver::events(g.audio(), "playMusic").empty()) << "music already playing is not restarted";
  EXPECT_EQ(GameDriver::events(g.audio(), "stopAllEffects").size(), 0u);
}

TEST_F(Menu, ButtonsFlyInToTheirPlaces) {
  struct Case {
    const char* name;
    double arrives;  // seconds after the menu was made
    float x, y;
  };
  // Positions are in the layer, which is narrowed to 0.8 about x 512, so values outside 0 to 1024
  // can still be on screen: -9 shows at 512 + (-9 - 512) * 0.8 = 95.2 and 1088 at 972.8.
  const Case cases[] = {{"moreAppsButton", 2.0, 1088, 54}, {"playButton", 2.5, 512, 200},
                        {"shareButton", 3.0, 262, 198},    {"soundButton", 3.0, 762, 197},
                        {"privacyButton", 3.0, -9, 49}};
  // SetUp has already spent 0.1 s of the menu's time, so this stops at 2.4 s, just before the play
  // button arrives at 2.5.
  g.step(2.4 - 0.1);
  EXPECT_NE(g.node("playButton")["pos"][1].num(), 200);
  settle();
  for (const Case& c : cases) {
    const Json n = g.node(c.name);
    EXPECT_NEAR(n["pos"][0].num(), c.x, 1e-3) << c.name;
    EXPECT_NEAR(n["pos"][1].num(), c.y, 1e-3) << c.name;
  }
  EXPECT_EQ(g.node("titleSprite")["actions"].integer(), 1) << "the title's pulse goes on forever";
  EXPECT_EQ(g.tree()["scene"]["children"][0]["scale"][0].num(), 0.8);
  // Undoes the layer's narrowing: 0.8 * 1.25 is 1, so the background keeps its full width.
  EXPECT_EQ(g.node("bgMain")["scale"][0].num(), 1.25);
}

TEST_F(Menu, SoundToggleBothWaysAndSoundOffSurvivesTheBackground) {
  settle();
  EXPECT_EQ(g.node("soundButton")["picture"].str(), "SoundOn.png");
  g.tapNode("soundButton");
  Json s = g.state();
  EXPECT_FALSE(s["game"]["isPlaySond"].boolean());
  EXPECT_EQ(s["audio"]["musicVolume"].num(), 0);
  EXPECT_EQ(s["audio"]["effectsVolume"].num(), 0);
  EXPECT_EQ(g.node("soundButton")["picture"].str(), "SoundOff.png");
  const Json audio = g.audio();
  ASSERT_GE(audio.size(), 1u);
  EXPECT_EQ(audio[0]["file"].str(), "TapSound.mp3") << "the tap sound comes before the toggle";
  // Coming back to the foreground must not bring the volumes back while the sound is switched off.
  g.cmd("background");
  g.cmd("foreground");
  s = g.state();
  EXPECT_EQ(s["audio"]["musicVolume"].num(), 0);
  EXPECT_EQ(s["audio"]["effectsVolume"].num(), 0);
  g.step(0.5);
  g.tapNode("soundButton");
  s = g.state();
  EXPECT_TRUE(s["game"]["isPlaySond"].boolean());
  // Music at full is 0.5, half the level of the effects, so switching the sound on must not set
  // both to the same value.
  EXPECT_EQ(s["audio"]["musicVolume"].num(), 0.5);
  EXPECT_EQ(s["audio"]["effectsVolume"].num(), 1);
  EXPECT_EQ(g.node("soundButton")["picture"].str(), "SoundOn.png");
}

TEST_F(Menu, ShareBlocksEveryTouchAndKeyForTwoSeconds) {
  settle();
  g.tapNode("shareButton");
  const Json calls = g.host();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["call"].str(), "shareImage");
  EXPECT_EQ(calls[0]["arg"].str(), "");
  EXPECT_FALSE(g.state()["dispatch"].boolean());
  // Two seconds are 120 frames. After 119 the back key and the sound button must still do nothing,
  // and one more frame opens the dispatcher again.
  g.frames(119);
  g.back();
  g.tapNode("soundButton");
  EXPECT_EQ(g.host().size(), 0u);
  EXPECT_TRUE(g.game()["isPlaySond"].boolean());
  g.frames(1);
  EXPECT_TRUE(g.state()["dispatch"].boolean());
  // The same key that was swallowed above now reaches the menu, so the block is lifted for real
  // and not only in the reported state.
  g.back();
  EXPECT_EQ(g.host()[0]["call"].str(), "showExitDialog");
}

TEST_F(Menu, WebButtonsOpenTheTwoAddresses) {
  settle();
  // The second tap works without a wait, so opening an address leaves the menu's buttons active.
  g.tapNode("moreAppsButton");
  g.tapNode("privacyButton");
  const Json calls = g.host();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0]["url"].str(), storePageAddress());
  EXPECT_EQ(calls[1]["url"].str(), privacyPageAddress());
}

TEST_F(Menu, PlayLeadsToThePlayScreenThroughAFadeAndIgnoresASecondTap) {
  settle();
  g.tapNode("playButton");
  EXPECT_EQ(g.find("playParticles").size(), 1u);
  const Json sounds = g.audio();
  ASSERT_FALSE(GameDriver::events(sounds, "playEffect", "A1ToolParticle.mp3").empty());
  // Both the second tap and the back key must be lost: a second tap would add another burst of
  // particles, and the key would ask the host for the exit dialog.
  g.tapNode("playButton");
  g.back();
  EXPECT_EQ(g.find("playParticles").size(), 1u) << "listeners are off after the first tap";
  EXPECT_EQ(g.host().size(), 0u);
  // The fade starts on the 60th frame after the tap, which leaves a second for the particles.
  g.frames(59);
  EXPECT_EQ(g.scene(), "MainScreen");
  g.frames(1);
  const Json calls = g.host();
  // Only the first call is checked, since the play screen may make more of its own as it starts.
  ASSERT_GE(calls.size(), 1u);
  EXPECT_EQ(calls[0]["call"].str(), "showCustomAds");
  const Json tr = g.tree()["transition"];
  EXPECT_EQ(tr["from"].str(), "MainScreen");
  EXPECT_EQ(tr["to"].str(), "Playarea");
  EXPECT_EQ(tr["duration"].num(), 1);
  g.step(1);
  EXPECT_EQ(g.scene(), "Playarea");
  EXPECT_TRUE(g.tree()["transition"].isNull());
}

// The browser downloads the play screen's files while the splash and the menu show: a Play before
// they are in shows how far they are, and the fade starts on the first frame they are complete.
TEST_F(Menu, PlayBeforeTheRestOfTheFilesHasArrivedWaitsForThemShowingProgress) {
  settle();
  double game = 0.4;
  // Only the "game" group is held back; the others report 1, so the wait can come from nothing
  // else.
  g.engine().assets().setProgressSource([&game](std::string_view group) { return group == "game" ? game : 1; });
  g.tapNode("playButton");
  // As many frames as the fade normally takes to start, so by now Play has reached the point where
  // it has to wait.
  g.frames(60);
  EXPECT_EQ(g.scene(), "MainScreen");
  EXPECT_TRUE(g.tree()["transition"].isNull());
  EXPECT_EQ(g.host().size(), 0u) << "nothing of the play screen's start has begun";
  ASSERT_EQ(g.find("loadingLabel").size(), 1u);
  EXPECT_EQ(g.find("loadingLabel")[0]["text"].str(), "Loading 40%");
  EXPECT_TRUE(GameDriver::hasLine(g.log(), "Loading: Play waits for the rest of the game (40% arrived)"));

  game = 0.75;
  g.frames(1);
  EXPECT_EQ(g.find("loadingLabel")[0]["text"].str(), "Loading 75%");
  // Five seconds at 75%: the wait has no time limit of that length and does not go on with files
  // missing.
  g.frames(300);
  EXPECT_EQ(g.scene(), "MainScreen");

  game = 1;
  // One frame is enough once the files are in; the second before the fade is not waited out again.
  g.frames(1);
  const Json tr = g.tree()["transition"];
  EXPECT_EQ(tr["to"].str(), "Playarea");
  EXPECT_EQ(tr["duration"].num(), 1);
  EXPECT_EQ(g.host()[0]["call"].str(), "showCustomAds");
  g.step(1);
  EXPECT_EQ(g.scene(), "Playarea");
}

TEST_F(Menu, TouchEndWritesItsPositionAndATapOnNothingDoesNothing) {
  settle();
  // The three places give different x values in the layer, about -3, 22 and 34.5, so the line
  // looked for below, with 34.5 written as 35, can only come from the end of the touch.
  g.cmd("down 100 700");
  g.cmd("move 120 690");
  g.cmd("up 130 680");
  const Json lines = g.log();
  // The layer is narrowed to 0.8 about x 512: 130 on screen is 512 + (130 - 512) / 0.8 in the layer.
  EXPECT_TRUE(GameDriver::hasLine(lines, "Vec2(35,680)")) << lines.size();
  EXPECT_EQ(g.host().size(), 0u);
  EXPECT_EQ(g.scene(), "MainScreen");
}

}  // namespace
