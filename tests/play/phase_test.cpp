// What the protocol tells a script about the play screen: its phase, which controls take a tap now,
// whether a node is shown, and a tap on a button that a popup covers.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "play/play_session.h"

namespace playtest {
namespace {

// The controls that take a tap now, by name.
std::set<std::string> taking(PlaySession& s) {
  std::set<std::string> out;
  const Json game = s.game();
  for (const auto& [name, takes] : game["controls"].members()) {
    if (takes.boolean()) out.insert(name);
  }
  return out;
}

const std::set<std::string> kAllScreenControls = {
    "homeButton",       "pauseButton",      "answerBoxes[0]",   "answerBoxes[1]",   "answerBoxes[2]",
    "answerBoxes[3]",   "lifelineIcons[0]", "lifelineIcons[1]", "lifelineIcons[2]", "lifelineIcons[3]",
    "prizeBox"};

TEST(PlayPhase, FromTheRevealThroughTheLockAndARightVerdictToItsPopup) {
  PlaySession s;
  s.at(1.0);
  EXPECT_EQ(s.game()["phase"].str(), "revealing");
  // The first question listens from the start: the two buttons take taps, the boxes still hidden and
  // the bottom panel still below the screen do not.
  EXPECT_EQ(taking(s), (std::set<std::string>{"homeButton", "pauseButton"}));
  s.at(3.5);
  EXPECT_EQ(taking(s), (std::set<std::string>{"homeButton", "pauseButton", "answerBoxes[0]"}));

  s.at(8.1);
  EXPECT_EQ(s.game()["phase"].str(), "answering");
  EXPECT_EQ(taking(s), kAllScreenControls);

  s.tapAnswer(s.right());
  EXPECT_EQ(s.game()["phase"].str(), "locking");
  EXPECT_EQ(taking(s), (std::set<std::string>{"ConfirmationPopup/yesButton", "ConfirmationPopup/noButton"}));

  s.g.tapNode("yesButton");
  EXPECT_EQ(s.game()["phase"].str(), "locking") << "the verdict comes 0.2 s after Yes";
  EXPECT_TRUE(taking(s).empty()) << "the leaving popup takes no second answer";
  s.run(0.2);
  EXPECT_EQ(s.game()["phase"].str(), "verdict");
  EXPECT_TRUE(taking(s).empty());
  s.run(4.0);
  EXPECT_EQ(s.game()["phase"].str(), "popup");
  EXPECT_EQ(taking(s), (std::set<std::string>{"RightAnswerPopup/nextButton"}));
}

TEST(PlayPhase, PausePopupBackgroundLifelineWrongAnswerHomeAndTheLadder) {
  struct Case {
    const char* name;
    void (*act)(PlaySession&);
    const char* phase;
    std::set<std::string> taking;
  };
  const std::vector<Case> cases = {
      {"pause", [](PlaySession& s) { s.g.tapNode("pauseButton"); }, "paused", {"PausePopup/continueButton"}},
      // Nothing moves in the background, and no control takes a tap: a platform delivers none there.
      {"background", [](PlaySession& s) { s.g.cmd("background"); }, "paused", {}},
      {"lifeline", [](PlaySession& s) { s.tapIcon(2); }, "popup",
       {"LifeLineConfirmationPopup/yesButton", "LifeLineConfirmationPopup/noButton"}},
      {"wrong answer",
       [](PlaySession& s) {
         s.tapAnswer((s.right() + 1) % 4);
         s.g.tapNode("yesButton");
         s.run(0.2);
       },
       "popup", {"WrongAnswerPopup/quitButton"}},
      {"home", [](PlaySession& s) { s.g.tapNode("homeButton"); }, "leaving", {}},
      // While the ladder is open, a tap anywhere but on the two buttons only closes it; of the controls,
      // the prize box that opened it is the one that takes that tap (the keys close the ladder there).
      {"ladder open",
       [](PlaySession& s) {
         s.g.tapNode("prizeBox");
         s.run(1.0);
       },
       "answering", {"homeButton", "pauseButton", "prizeBox"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaySession s;
    s.at(8.1);
    c.act(s);
    EXPECT_EQ(s.game()["phase"].str(), c.phase);
    EXPECT_EQ(taking(s), c.taking);
  }
}

TEST(PlayPhase, AControlSaidToTakeNoTapOpensNothing) {
  PlaySession s;
  s.at(8.1);
  s.g.tapNode("prizeBox");
  s.run(1.0);
  ASSERT_EQ(taking(s).count("answerBoxes[0]"), 0u);
  s.g.tapNode("answerBoxes[0]");
  EXPECT_TRUE(s.popups("ConfirmationPopup").empty());
  s.run(1.0);
  ASSERT_EQ(taking(s).count("answerBoxes[0]"), 1u) << "the ladder has closed";
  s.g.tapNode("answerBoxes[0]");
  EXPECT_EQ(s.popups("ConfirmationPopup").size(), 1u);
}

TEST(PlayPhase, ATapOnAButtonUnderTheGrandPrizePopupSaysWhichPopupTakesIt) {
  PlaySession s(1, 15);
  s.at(8.1);
  s.tapAnswer(s.right());
  s.g.tapNode("yesButton");
  s.run(4.5);
  ASSERT_EQ(s.popups("VantoraPopup").size(), 1u);
  const Json covered = s.g.tapNode("homeButton");
  EXPECT_EQ(covered["coveredBy"].str(), "VantoraPopup");
  EXPECT_EQ(covered["onTop"].str(), "VantoraPopup/homeButton");
  EXPECT_NEAR(covered["x"].num(), 51.2, 1e-3);
  EXPECT_EQ(covered["y"].num(), 608);
  s.run(1.0);
  EXPECT_EQ(s.g.scene(), "Playarea") << "the popup swallowed the tap";
  for (const char* name : {"questionLabel", "prizeLabel"}) {
    EXPECT_EQ(s.g.tapNode(name)["coveredBy"].str(), "VantoraPopup") << name;
  }

  const Json onTop = s.g.tapNode("VantoraPopup/homeButton");
  EXPECT_TRUE(onTop["coveredBy"].isNull());
  s.run(2.0);
  EXPECT_EQ(s.g.scene(), "MainScreen");
}

TEST(PlayPhase, TheCountdownOfQuestionTenIsVisibleButNotShown) {
  PlaySession s(1, 10);
  s.at(8.1);
  const Json label = s.g.node("timerLabel");
  EXPECT_TRUE(label["visible"].boolean());
  EXPECT_FALSE(label["shown"].boolean()) << "its parent, the countdown display, is hidden";
  EXPECT_FALSE(s.g.node("timerBack")["shown"].boolean());
  EXPECT_TRUE(s.g.node("questionLabel")["shown"].boolean());
}

// A phase the play screen never has is refused at once, naming the ones it has, with no frame run;
// a phase it has is waited for, also from the menu before any play screen exists.
TEST(PlayPhase, WaitForAPhaseThereIsNoneOfIsRefusedAtOnce) {
  GameDriver g;
  const double t = g.state()["t"].num();
  const Json refused = Json::parse(g.raw("wait phase nonsense 100"));
  EXPECT_FALSE(refused["ok"].boolean());
  EXPECT_EQ(refused["error"].str(),
            "wait phase nonsense: no such phase (the phases are revealing, answering, locking, verdict, popup, "
            "paused, leaving)");
  EXPECT_EQ(g.state()["t"].num(), t) << "no frame was run";
  const Json late = Json::parse(g.raw("wait phase answering 0.5"));
  EXPECT_EQ(late["error"].str(), "wait phase answering: not so after 0.5 s (30 frames)");
}

}  // namespace
}  // namespace playtest
