// Trips to the background every 100 ms of game time through a whole question: nothing moves while in
// the background, a pausing popup stays the only way back to running, and each answer is judged once.
#include <gtest/gtest.h>

#include "bank/QuestionBank.h"
#include "core/GameState.h"
#include "play/Playarea.h"
#include "support/game_driver.h"

namespace {

using testgame::GameDriver;
using testjson::Json;

class Storm {
 public:
  Storm() {
    g.step(3.6);
    g.tapNode("playButton");
    g.step(2.2);
  }

  Playarea* screen() {
    hz::Scene* s = g.engine().runningScene();
    return s && !s->children().empty() ? dynamic_cast<Playarea*>(s->children()[0]) : nullptr;
  }

  // `seconds` of game time in steps of 100 ms, each step followed by a trip to the background during
  // which 100 ms more pass on the clock but not in the game.
  void storm(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5); ++i) {
      g.frames(6);
      g.cmd("background");
      const double engineTime = g.engine().time();
      const int count = screen() ? screen()->countdown : -1;
      const hz::Vec2 panelAt = screen() ? screen()->bottomPanel->position() : hz::Vec2{};
      g.frames(6);
      const Json during = g.state();
      EXPECT_TRUE(during["paused"].boolean());
      if (screen()) {
        EXPECT_EQ(screen()->countdown, count) << "the countdown moved in the background";
        EXPECT_EQ(screen()->bottomPanel->position(), panelAt) << "an animation moved in the background";
      }
      EXPECT_NEAR(g.engine().time() - engineTime, 6.0 / 60, 1e-9);
      g.cmd("foreground");
      // The first frame after coming back advances the game by one frame, not by the time away.
      const double t0 = g.engine().time();
      g.frames(1);
      EXPECT_NEAR(g.engine().time() - t0, 1.0 / 60, 1e-12);
      EXPECT_EQ(g.state()["paused"].boolean(), IsGamePause) << "back from the background: running unless a popup paused";
    }
  }

  int verdicts() {
    int n = 0;
    const Json audio = g.audio();
    n += static_cast<int>(GameDriver::events(audio, "playEffect", "LockMusic.mp3").size());
    n += static_cast<int>(GameDriver::events(audio, "playEffect", "WrongAnswerMusic.mp3").size());
    return n;
  }

  GameDriver g;
};

TEST(LifecycleStorm, ThroughARevealAPausePopupALockAndTheVerdict) {
  Storm s;
  ASSERT_EQ(s.g.scene(), "Playarea");
  s.storm(9);  // the whole reveal
  ASSERT_NE(s.screen(), nullptr);
  const int countBefore = s.screen()->countdown;
  EXPECT_GT(countBefore, 40);

  // The pause popup: the storm never resumes the game under it; only its continue button does.
  s.g.tapNode("pauseButton");
  ASSERT_TRUE(IsGamePause);
  s.storm(2);
  EXPECT_TRUE(s.g.state()["paused"].boolean());
  EXPECT_EQ(s.screen()->countdown, countBefore);
  s.g.tapNode("continueButton");
  EXPECT_FALSE(IsGamePause);
  s.storm(1);
  EXPECT_FALSE(s.g.state()["paused"].boolean());

  // Lock an answer with the storm around the confirmation: exactly one verdict.
  s.verdicts();
  const int level = CurrentQuestion - 1;
  const int right = RightAnswerIndex[level][static_cast<std::size_t>(s.screen()->questionIndex)];
  s.g.tapNode("answerBoxes[" + std::to_string(right) + "]");
  s.storm(1);
  EXPECT_TRUE(s.g.state()["paused"].boolean()) << "the lock popup keeps the game paused";
  s.g.tapNode("yesButton");
  s.storm(5);
  EXPECT_EQ(s.verdicts(), 1);
  EXPECT_EQ(CurrentQuestion, 2);
}

TEST(LifecycleStorm, TheCountdownOnlyRunsInTheForeground) {
  Storm s;
  s.g.step(8.2);
  ASSERT_NE(s.screen(), nullptr);
  const int start = s.screen()->countdown;
  // 20 s of storm: 10 s in the game, 10 s away. The count goes down by 5, not 10.
  s.storm(10);
  EXPECT_NEAR(start - s.screen()->countdown, 5, 1);
}

}  // namespace
