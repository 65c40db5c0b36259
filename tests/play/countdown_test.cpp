// The countdown of the play screen, driven through the headless protocol: the counts per question,
// the blink, time over and its popup, and the count holding under the pausing popups.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "play_session.h"

namespace {

using playtest::PlaySession;
using testgame::GameDriver;
using testjson::Json;

constexpr double kShown = 8.0;  // the countdown is reset and shown 8 s after the draw

TEST(CountdownPlay, QuestionOneCountsDownOverNinetySecondsBlinksFromNineAndTimesOut) {
  PlaySession s;
  s.at(kShown - 1.0 / 60);
  EXPECT_FALSE(s.g.node("timerBack")["visible"].boolean()) << "hidden until the bottom panel is in";
  s.at(kShown);
  const Json back = s.g.node("timerBack");
  EXPECT_TRUE(back["visible"].boolean());
  EXPECT_EQ(back["z"].integer(), 2);
  EXPECT_EQ(back["pos"][0].num(), 964 + 120);
  EXPECT_EQ(back["pos"][1].num(), 608);
  EXPECT_GT(back["actions"].integer(), 0) << "fading in";
  EXPECT_EQ(s.countdown(), 45);
  EXPECT_EQ(s.timerText(), "45");
  const unsigned musicId = static_cast<unsigned>(s.game()["musicSoundId"].integer());
  ASSERT_NE(musicId, 0u);

  // One count every 2 s of running game time; the frame blinks from the count that shows 9.
  for (int shown = 44; shown >= 1; --shown) {
    const double due = kShown + 2.0 * (45 - shown);
    s.at(due - 1.0 / 60);
    ASSERT_EQ(s.countdown(), shown + 1) << "one frame before the count due at " << due;
    s.at(due);
    ASSERT_EQ(s.countdown(), shown);
    ASSERT_EQ(s.timerText(), std::to_string(shown));
    const Json frame = s.g.node("timerFrame");
    if (shown > 9) {
      ASSERT_EQ(frame["actions"].integer(), 0) << shown;
      ASSERT_EQ(frame["picture"].str(), "TimerFrame_2.png");
    } else {
      ASSERT_EQ(frame["actions"].integer(), 1) << "one blink, started once, at " << shown;
    }
  }
  EXPECT_TRUE(s.popups("TimeOver").empty());
  s.g.log();
  s.g.audio();

  s.at(kShown + 90);  // 90 s after the countdown was shown
  EXPECT_EQ(s.countdown(), 0);
  EXPECT_EQ(s.timerText(), "0");
  const auto over = s.popups("TimeOver");
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(over[0]["z"].integer(), 1000);
  EXPECT_TRUE(over[0]["tag"].isNull());
  EXPECT_TRUE(GameDriver::hasLine(s.g.log(), "Time Over"));
  const Json audio = s.g.audio();
  bool musicStopped = false;
  for (const Json& e : GameDriver::events(audio, "stopEffect")) musicStopped |= e["id"].integer() == int(musicId);
  EXPECT_TRUE(musicStopped);
  EXPECT_FALSE(s.paused()) << "the time-over popup does not pause the game";

  // The blink goes on through time over; no further count runs.
  const std::string picture = s.g.node("timerFrame")["picture"].str();
  s.run(0.3);
  EXPECT_NE(s.g.node("timerFrame")["picture"].str(), picture);
  s.run(20);
  EXPECT_EQ(s.countdown(), 0);
  EXPECT_EQ(s.timerText(), "0");
  EXPECT_EQ(s.popups("TimeOver").size(), 1u);
  EXPECT_FALSE(s.screen()->isScheduled("Tick"));
}

// A session whose countdown has just run out.
class TimeOverPopup : public ::testing::Test {
 protected:
  void SetUp() override {
    s.at(kShown + 90);
    ASSERT_EQ(s.popups("TimeOver").size(), 1u);
    s.g.audio();
    s.g.host();
  }
  // The time-over popup's home button (the play screen has a home button too, drawn beneath).
  Json homeButton() { return s.g.find("homeButton")[s.g.find("homeButton").size() - 1]; }
  PlaySession s;
};

TEST_F(TimeOverPopup, PopupShowsItsTitleOnThePanelAndSwallowsTapsOffItsButton) {
  const Json title = s.g.node("titleLabel");
  EXPECT_EQ(title["text"].str(), "Time Over");
  EXPECT_EQ(title["fontSize"].num(), 80);
  EXPECT_EQ(title["pos"][0].num(), 294);
  EXPECT_EQ(title["pos"][1].num(), 272);
  const Json panel = s.g.node("panel");
  EXPECT_EQ(panel["picture"].str(), "CommonPopup.png");
  EXPECT_EQ(homeButton()["picture"].str(), "Home.png");

  // The play screen's own home and pause buttons and the answer boxes lie beneath the dim.
  s.g.tapNode("pauseButton");
  s.tapBox(s.g.node("answerBoxes[1]"));
  s.g.tapNode("homeButton");  // the play screen's, which comes first
  s.run(2);
  EXPECT_EQ(s.g.scene(), "Playarea");
  EXPECT_TRUE(s.popups("PausePopup").empty());
  EXPECT_TRUE(s.popups("ConfirmationPopup").empty());
  EXPECT_EQ(s.g.host().size(), 0u);
  EXPECT_FALSE(s.paused());
}

TEST_F(TimeOverPopup, HomeAsksForAnAdOncePulsesAndFadesToTheMenuHalfASecondLater) {
  const double tapped = s.now();
  s.tapBox(homeButton());
  Json calls = s.g.host();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["call"].str(), "showInterstitialAd");
  const auto sounds = GameDriver::events(s.g.audio(), "playEffect");
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0]["file"].str(), "ButtonSound.mp3");
  EXPECT_EQ(homeButton()["actions"].integer(), 1) << "the press pulse";

  s.tapBox(homeButton());  // listeners off: no second request
  EXPECT_EQ(s.g.host().size(), 0u);
  s.run(0.5 - 1.0 / 60);
  EXPECT_TRUE(s.g.tree()["transition"].isNull());
  s.run(1.0 / 60);
  const Json tr = s.g.tree()["transition"];
  EXPECT_EQ(tr["from"].str(), "Playarea");
  EXPECT_EQ(tr["to"].str(), "MainScreen");
  EXPECT_EQ(tr["duration"].num(), 1);
  EXPECT_NEAR(s.now() - tapped, 0.5, 1e-6);
  s.run(1.1);
  EXPECT_EQ(s.g.scene(), "MainScreen");
  EXPECT_EQ(CurrentQuestion, 1);
  const Json later = s.g.host();
  for (const Json& c : later.items()) EXPECT_NE(c["call"].str(), "showInterstitialAd") << "one request only";
}

TEST_F(TimeOverPopup, BackKeyLeavesForTheMenuThroughTheFadeWithoutAnAd) {
  s.g.back();
  const Json tr = s.g.tree()["transition"];
  EXPECT_EQ(tr["to"].str(), "MainScreen");
  EXPECT_EQ(tr["duration"].num(), 1);
  s.run(1.1);
  EXPECT_EQ(s.g.scene(), "MainScreen");
  const Json calls = s.g.host();
  for (const Json& c : calls.items()) EXPECT_NE(c["call"].str(), "showInterstitialAd");
}

struct StartCase {
  int question;
  int counts;  // 0: no countdown
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << "question " << c.question; }

class CountdownStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(CountdownStart, StartsAtTheQuestionsCountOrNotAtAll) {
  const StartCase c = GetParam();
  PlaySession s(1, c.question);
  s.at(kShown);
  Playarea* screen = s.screen();
  ASSERT_NE(screen, nullptr);
  if (c.counts == 0) {
    EXPECT_FALSE(s.g.node("timerBack")["visible"].boolean());
    EXPECT_FALSE(screen->isScheduled("Tick"));
    const int before = s.countdown();
    s.run(30);
    EXPECT_EQ(s.countdown(), before) << "no count runs";
    EXPECT_FALSE(s.g.node("timerBack")["visible"].boolean());
    EXPECT_TRUE(s.popups("TimeOver").empty());
    return;
  }
  EXPECT_TRUE(s.g.node("timerBack")["visible"].boolean());
  EXPECT_EQ(s.countdown(), c.counts);
  EXPECT_EQ(s.timerText(), std::to_string(c.counts));
  s.at(kShown + 2);
  EXPECT_EQ(s.countdown(), c.counts - 1);
  // The whole count is 2 s per step: the time-over popup opens at the last one, not before.
  s.at(kShown + 2.0 * c.counts - 1.0 / 60);
  EXPECT_EQ(s.countdown(), 1);
  EXPECT_TRUE(s.popups("TimeOver").empty());
  s.at(kShown + 2.0 * c.counts);
  EXPECT_EQ(s.countdown(), 0);
  EXPECT_EQ(s.popups("TimeOver").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Questions, CountdownStart,
                         ::testing::Values(StartCase{1, 45}, StartCase{4, 45}, StartCase{5, 60}, StartCase{9, 60},
                                           StartCase{10, 0}, StartCase{15, 0}),
                         [](const auto& info) { return "Question" + std::to_string(info.param.question); });

// How a hold of the count is started and ended. Each hold starts 1 s after a count, lasts 10 s, and
// the next count then falls either a full 2 s after the release (the interval restarted) or after
// the 1 s that was left.
struct HoldCase {
  const char* name;
  void (*open)(PlaySession&);
  void (*release)(PlaySession&);
  bool restarts;
};

void openLock(PlaySession& s) { s.g.tapNode("answerBoxes[0]"); }
void openLifeline(PlaySession& s) { s.tapIcon(3); }
void openPause(PlaySession& s) { s.g.tapNode("pauseButton"); }
void goBackground(PlaySession& s) { s.g.cmd("background"); }
void tapNo(PlaySession& s) { s.g.tapNode("noButton"); }
void tapContinue(PlaySession& s) { s.g.tapNode("continueButton"); }
void backKey(PlaySession& s) { s.g.back(); }
void goForeground(PlaySession& s) { s.g.cmd("foreground"); }
void lockThenBackground(PlaySession& s) {
  openLock(s);
  goBackground(s);
}
void lifelineThenBackground(PlaySession& s) {
  openLifeline(s);
  goBackground(s);
}
void pauseThenBackground(PlaySession& s) {
  openPause(s);
  goBackground(s);
}
// Back in the foreground the game stays paused under the popup; the popup's own button resumes it.
void foregroundThenNo(PlaySession& s) {
  goForeground(s);
  EXPECT_TRUE(s.paused());
  EXPECT_TRUE(IsGamePause);
  const int held = s.countdown();
  s.run(4);
  EXPECT_EQ(s.countdown(), held);
  tapNo(s);
}
void foregroundThenContinue(PlaySession& s) {
  goForeground(s);
  EXPECT_TRUE(s.paused());
  const int held = s.countdown();
  s.run(4);
  EXPECT_EQ(s.countdown(), held);
  tapContinue(s);
}

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class CountdownHold : public ::testing::TestWithParam<HoldCase> {};

TEST_P(CountdownHold, CountStandsStillAndRunsOnAfterwards) {
  const HoldCase c = GetParam();
  PlaySession s;
  s.at(kShown + 2 * 5 + 1);  // 40 shown, 1 s into the interval
  ASSERT_EQ(s.countdown(), 40);
  c.open(s);
  EXPECT_TRUE(s.paused());
  s.run(10);
  EXPECT_EQ(s.countdown(), 40) << "held";
  EXPECT_EQ(s.timerText(), "40");
  c.release(s);
  EXPECT_FALSE(s.paused());
  EXPECT_FALSE(IsGamePause);
  const double gap = c.restarts ? 2.0 : 1.0;
  s.run(gap - 1.0 / 60);
  EXPECT_EQ(s.countdown(), 40) << "one frame before the next count";
  s.run(1.0 / 60);
  EXPECT_EQ(s.countdown(), 39);
  s.run(2.0);
  EXPECT_EQ(s.countdown(), 38) << "every 2 s from there on";
}

INSTANTIATE_TEST_SUITE_P(
    Holds, CountdownHold,
    ::testing::Values(HoldCase{"LockNo", openLock, tapNo, false}, HoldCase{"LockBackKey", openLock, backKey, false},
                      HoldCase{"LifelineNo", openLifeline, tapNo, true},
                      HoldCase{"LifelineBackKey", openLifeline, backKey, false},
                      HoldCase{"PauseContinue", openPause, tapContinue, true},
                      HoldCase{"PauseBackKey", openPause, backKey, false},
                      HoldCase{"Background", goBackground, goForeground, false},
                      HoldCase{"BackgroundUnderLock", lockThenBackground, foregroundThenNo, false},
                      HoldCase{"BackgroundUnderLifeline", lifelineThenBackground, foregroundThenNo, true},
                      HoldCase{"BackgroundUnderPause", pauseThenBackground, foregroundThenContinue, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CountdownPlay, RestartedCountFadesTheDisplayInAgainWithoutResettingIt) {
  PlaySession s;
  s.at(kShown + 3);
  ASSERT_EQ(s.g.node("timerBack")["actions"].integer(), 0) << "the first fade-in is over";
  s.tapIcon(2);
  s.g.tapNode("noButton");
  const Json back = s.g.node("timerBack");
  EXPECT_EQ(back["actions"].integer(), 1) << "fading in again";
  s.run(1.0 / 60);
  EXPECT_LT(s.g.node("timerBack")["opacity"].integer(), 10) << "from transparent";
  EXPECT_EQ(s.countdown(), 44);
  s.run(1);
  EXPECT_EQ(s.g.node("timerBack")["opacity"].integer(), 255);
  EXPECT_EQ(s.countdown(), 44);
}

// A verdict in the last nine counts stops the blink and leaves the plain frame for the next question.
class CountdownVerdict : public ::testing::TestWithParam<bool> {};

TEST_P(CountdownVerdict, StopsTheBlinkAndHidesTheDisplay) {
  const bool rightAnswer = GetParam();
  PlaySession s;
  s.at(kShown + 2 * 38);  // 7 shown
  ASSERT_EQ(s.countdown(), 7);
  ASSERT_EQ(s.g.node("timerFrame")["actions"].integer(), 1);
  const int option = rightAnswer ? s.right() : (s.right() + 1) % 4;
  s.tapAnswer(option);
  s.g.tapNode("yesButton");
  s.run(0.2);
  const Json frame = s.g.node("timerFrame");
  EXPECT_EQ(frame["actions"].integer(), 0);
  EXPECT_EQ(frame["picture"].str(), "TimerFrame_2.png");
  EXPECT_FALSE(s.g.node("timerBack")["visible"].boolean()) << "hidden at once";
  EXPECT_FALSE(s.screen()->isScheduled("Tick"));
  const int left = s.countdown();
  s.run(20);
  EXPECT_EQ(s.countdown(), left);
  EXPECT_TRUE(s.popups("TimeOver").empty());
  EXPECT_EQ(s.g.node("timerFrame")["picture"].str(), "TimerFrame_2.png");
}

INSTANTIATE_TEST_SUITE_P(Verdicts, CountdownVerdict, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Right" : "Wrong"; });

}  // namespace
