// The pause popup over the play screen, and the pausing popups across a trip to the background.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "play_session.h"

namespace {

using playtest::PlaySession;
using testgame::GameDriver;
using testjson::Json;

// Base time in seconds for these tests: at kShown + 3 the countdown reads 44, so the count checks
// below rest on this value.
constexpr double kShown = 8.0;
// One frame at 60 per second, the step used to check the state just before and just after a
// deadline.
constexpr double kFrame = 1.0 / 60;

// The scale of each poll bar.
std::vector<double> barScales(PlaySession& s) {
  // Reads only the first scale component of each bar; comparing two such snapshots tells whether
  // the poll moved in between.
  std::vector<double> out;
  for (int k = 0; k < 4; ++k) out.push_back(s.g.node("pollBars[" + std::to_string(k) + "]")["scale"][0].num());
  return out;
}

// A game whose audience poll is pumping, 3 s into the countdown (44 shown, 1 s to the next count).
class PauseOverPoll : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so each test starts with the count at
  // 44 and the pause button already tapped.
  void SetUp() override {
    s.at(kShown + 1);
    s.useLifeline(1);
    s.at(kShown + 3);
    ASSERT_EQ(s.countdown(), 44);
    // Reading the audio also empties it, so the next read holds only what the pause tap caused.
    s.g.audio();
    s.g.tapNode("pauseButton");
  }
  // GoogleTest builds a new fixture for each test, so no session is shared.
  PlaySession s;
};

TEST_F(PauseOverPoll, PopupFreezesTheCountTheAnimationsAndTheSounds) {
  const auto popup = s.popups("PausePopup");
  ASSERT_EQ(popup.size(), 1u);
  EXPECT_EQ(popup[0]["z"].integer(), 100);
  EXPECT_EQ(popup[0]["tag"].integer(), 7897);
  std::string look;
  // Joins the children in order into one string, so a single comparison covers order, name,
  // picture and position. A child without a name leaves a bare colon, as before GamePaused.png.
  for (const Json& c : popup[0]["children"].items()) {
    look += c["name"].str() + ":" + c["picture"].str() + "@" + std::to_string(c["pos"][0].integer()) + "," +
            std::to_string(c["pos"][1].integer()) + " ";
  }
  EXPECT_EQ(look,
            "bgDim:Shape_BG_Black.png@512,384 panel:CommonPopup.png@512,384 :GamePaused.png@512,471 "
            "continueButton:Continueous.png@535,300 ");
  EXPECT_TRUE(IsGamePause);
  EXPECT_TRUE(s.paused());
  const Json audio = s.g.audio();
  // Fatal, because the next lines index entries 0 and 1.
  ASSERT_GE(audio.size(), 2u);
  EXPECT_EQ(audio[0]["op"].str(), "pauseAllEffects");
  EXPECT_EQ(audio[1]["op"].str(), "playEffect");
  EXPECT_EQ(audio[1]["file"].str(), "TapSound.mp3") << "after the pause, so it is heard";

  const auto bars = barScales(s);
  const Json panel = s.g.node("pollPanel");
  // Ten seconds is far beyond the 1 s left to the next count, so an unfrozen countdown would show.
  s.run(10);
  EXPECT_EQ(s.countdown(), 44);
  EXPECT_EQ(barScales(s), bars);
  EXPECT_EQ(s.g.node("pollPanel")["pos"][1].num(), panel["pos"][1].num());

  // Taps off the button are swallowed: nothing beneath answers.
  s.g.tapNode("answerBoxes[0]");
  // Icon 3 has not been used in this session, unlike icon 1, so a spent lifeline cannot be why no
  // popup opens.
  s.tapIcon(3);
  EXPECT_TRUE(s.popups("ConfirmationPopup").empty());
  EXPECT_TRUE(s.popups("LifeLineConfirmationPopup").empty());
}

TEST_F(PauseOverPoll, ContinueResumesAtOnceAndTheSoundsWithThePopupsRemovalAfterAThirdOfASecond) {
  s.run(5);
  // Taken while frozen, to be compared one frame after Continue.
  const auto bars = barScales(s);
  s.g.audio();
  s.g.tapNode("continueButton");
  EXPECT_FALSE(IsGamePause);
  EXPECT_FALSE(s.paused());
  Json audio = s.g.audio();
  ASSERT_EQ(audio.size(), 1u);
  EXPECT_EQ(audio[0]["op"].str(), "playEffect");
  EXPECT_EQ(audio[0]["file"].str(), "ButtonSound.mp3") << "the tap's own sound plays at once";
  EXPECT_EQ(s.g.node("continueButton")["actions"].integer(), 1) << "the press pulse";
  EXPECT_EQ(s.g.node("timerBack")["actions"].integer(), 1) << "the countdown is shown again";

  s.g.tapNode("continueButton");  // listeners off: nothing
  EXPECT_TRUE(s.g.audio().items().empty());

  s.run(kFrame);
  EXPECT_NE(barScales(s), bars) << "the poll pumps again";
  // With the frame already run this makes 0.3 s less one frame, about 0.283 s: the popup must
  // still be there, and the next frame removes it.
  s.run(0.3 - 2 * kFrame);
  EXPECT_EQ(s.popups("PausePopup").size(), 1u);
  EXPECT_TRUE(GameDriver::events(s.g.audio(), "resumeAllEffects").empty()) << "silent during the delay";
  s.run(kFrame);
  EXPECT_TRUE(s.popups("PausePopup").empty());
  audio = s.g.audio();
  EXPECT_EQ(GameDriver::events(audio, "resumeAllEffects").size(), 1u);

  // The count runs on from 44, a full 2 s after Continue.
  s.run(2 - 0.3 - kFrame);
  EXPECT_EQ(s.countdown(), 44);
  // The frames since Continue now add up to 2 s: 0.3 for the popup, then 1.7.
  s.run(kFrame);
  EXPECT_EQ(s.countdown(), 43);
}

TEST_F(PauseOverPoll, BackKeyClosesItAndResumesWithoutRestartingTheCount) {
  s.g.audio();
  s.g.back();
  // Checked with no run in between: the back key removes the popup at once, where Continue leaves
  // it for 0.3 s.
  EXPECT_TRUE(s.popups("PausePopup").empty());
  EXPECT_FALSE(IsGamePause);
  EXPECT_FALSE(s.paused());
  EXPECT_EQ(GameDriver::events(s.g.audio(), "resumeAllEffects").size(), 1u);
  EXPECT_EQ(s.g.node("timerBack")["actions"].integer(), 0) << "no fade-in: the countdown was not shown again";
  EXPECT_EQ(s.g.scene(), "Playarea");
  // The 1 s that was left when the pause began is kept; Continue instead starts a new 2 s wait.
  s.run(1);
  EXPECT_EQ(s.countdown(), 43) << "the count falls where it was due";
}

// Each popup that pauses the game, over a trip to the background and back.
struct PausingPopup {
  const char* name;
  const char* cls;
  // A plain function pointer, so the table can hold the free functions below.
  void (*open)(PlaySession&);
  const char* button;
};

void PrintTo(const PausingPopup& c, std::ostream* os) { *os << c.name; }

class PausePlayBackground : public ::testing::TestWithParam<PausingPopup> {};

TEST_P(PausePlayBackground, GameStaysPausedUnderThePopupUntilItsButton) {
  const PausingPopup c = GetParam();
  PlaySession s;
  s.at(kShown + 3);
  c.open(s);
  ASSERT_EQ(s.popups(c.cls).size(), 1u);
  s.g.cmd("background");
  Json st = s.g.state();
  EXPECT_TRUE(st["paused"].boolean());
  EXPECT_EQ(st["audio"]["musicVolume"].num(), 0);
  EXPECT_EQ(st["audio"]["effectsVolume"].num(), 0);
  s.run(5);
  s.g.cmd("foreground");
  st = s.g.state();
  EXPECT_TRUE(st["paused"].boolean()) << "the popup asked for the pause";
  EXPECT_TRUE(IsGamePause);
  EXPECT_EQ(s.popups(c.cls).size(), 1u) << "still showing";
  // The volumes return with the foreground even though the game itself stays paused.
  EXPECT_EQ(st["audio"]["musicVolume"].num(), 0.5);
  EXPECT_EQ(st["audio"]["effectsVolume"].num(), 1);
  s.run(5);
  // Ten seconds have passed, five in the background and five under the popup, without a count.
  EXPECT_EQ(s.countdown(), 44);
  s.g.tapNode(c.button);
  EXPECT_FALSE(s.paused());
  EXPECT_FALSE(IsGamePause);
  s.run(2);
  EXPECT_EQ(s.countdown(), 43);

  // With the popup gone, a trip to the background resumes the game on return.
  s.run(1);
  // Three seconds after the button the popup has left, so nothing but the background holds the
  // pause.
  s.g.cmd("background");
  s.g.cmd("foreground");
  EXPECT_FALSE(s.paused());
}

void openLock(PlaySession& s) { s.g.tapNode("answerBoxes[1]"); }
void openLifeline(PlaySession& s) { s.tapIcon(0); }
void openPause(PlaySession& s) { s.g.tapNode("pauseButton"); }

// The lock and lifeline cases answer No, so the game just resumes, with no verdict or lifeline
// effect to disturb the count.
INSTANTIATE_TEST_SUITE_P(Popups, PausePlayBackground,
                         ::testing::Values(PausingPopup{"Lock", "ConfirmationPopup", openLock, "noButton"},
                                           PausingPopup{"Lifeline", "LifeLineConfirmationPopup", openLifeline,
                                                        "noButton"},
                                           PausingPopup{"Pause", "PausePopup", openPause, "continueButton"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
