// One popup at a time on the play screen: a popup that has answered a button switches its listeners
// off and stays on screen while it leaves (0.2 s after Yes, 0.3 s after No or Continue), and a tap
// that reaches the play screen beneath it in that time opens nothing.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "play_session.h"

namespace {

using playtest::PlaySession;
using testgame::GameDriver;
using testjson::Json;

constexpr double kShown = 8.0;

const std::vector<std::string> kPopupClasses = {"ConfirmationPopup", "LifeLineConfirmationPopup", "PausePopup",
                                                "TimeOver",          "RightAnswerPopup",          "WrongAnswerPopup",
                                                "VantoraPopup"};

std::size_t popupCount(PlaySession& s) {
  std::size_t n = 0;
  for (const std::string& cls : kPopupClasses) n += s.popups(cls).size();
  return n;
}

// A popup opened and answered, so that it is on its way out, and what its answer does once it is gone
// (audio read since the answer).
struct Leaving {
  const char* name;
  void (*answer)(PlaySession&);
  void (*done)(PlaySession&, const Json& audio);
};

void PrintTo(const Leaving& l, std::ostream* os) { *os << l.name; }

void resumedOnly(PlaySession& s, const Json& audio) {
  EXPECT_FALSE(s.paused());
  EXPECT_TRUE(GameDriver::events(audio, "playEffect", "LockMusic.mp3").empty()) << "no verdict";
  EXPECT_EQ(s.g.node("lifelineIcons[3]")["opacity"].integer(), 255) << "no lifeline used";
}

// A control of the play screen, tapped while the popup leaves.
struct Target {
  const char* name;
  void (*tap)(PlaySession&);
};

// A wrong option other than D (the lock popup of the cases below is opened on the right one).
int wrongOption(PlaySession& s) { return s.right() == 0 ? 1 : 0; }

const Leaving kLeaving[] = {
    {"PauseContinue",
     [](PlaySession& s) {
       s.g.tapNode("pauseButton");
       s.g.tapNode("continueButton");
     },
     [](PlaySession& s, const Json& audio) {
       resumedOnly(s, audio);
       EXPECT_EQ(GameDriver::events(audio, "resumeAllEffects").size(), 1u) << "the paused effects come back";
     }},
    {"LockNo",
     [](PlaySession& s) {
       s.tapAnswer(s.right());
       s.g.tapNode("noButton");
     },
     resumedOnly},
    {"LockYes",
     [](PlaySession& s) {
       s.tapAnswer(s.right());
       s.g.tapNode("yesButton");
     },
     [](PlaySession&, const Json& audio) {
       EXPECT_EQ(GameDriver::events(audio, "playEffect", "LockMusic.mp3").size(), 1u) << "the lock is judged";
     }},
    {"LifelineNo",
     [](PlaySession& s) {
       s.tapIcon(3);
       s.g.tapNode("noButton");
     },
     resumedOnly},
    {"LifelineYes",
     [](PlaySession& s) {
       s.tapIcon(3);
       s.g.tapNode("yesButton");
     },
     [](PlaySession& s, const Json&) {
       EXPECT_EQ(s.g.node("lifelineIcons[3]")["opacity"].integer(), 150) << "the 50:50 is used";
     }},
};

const Target kTargets[] = {
    {"AnswerBox", [](PlaySession& s) { s.tapAnswer(wrongOption(s)); }},
    {"LifelineIcon", [](PlaySession& s) { s.tapIcon(1); }},
    {"PauseButton", [](PlaySession& s) { s.g.tapNode("pauseButton"); }},
    {"HomeButton", [](PlaySession& s) { s.g.tapNode("homeButton"); }},
    {"PrizeBox", [](PlaySession& s) { s.g.tapNode("prizeBox"); }},
};

struct Case {
  Leaving leaving;
  Target target;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.leaving.name << "Then" << c.target.name; }

std::vector<Case> allCases() {
  std::vector<Case> out;
  for (const Leaving& l : kLeaving) {
    for (const Target& t : kTargets) out.push_back({l, t});
  }
  return out;
}

class TapUnderLeavingPopup : public ::testing::TestWithParam<Case> {};

TEST_P(TapUnderLeavingPopup, OpensNothing) {
  PlaySession s;
  s.at(kShown + 1.5);
  GetParam().leaving.answer(s);
  ASSERT_EQ(popupCount(s), 1u) << "the answered popup is still leaving";
  ASSERT_FALSE(s.paused());
  ASSERT_FALSE(IsGamePause);
  s.run(0.1);
  s.g.host();
  const int chosenOption = s.game()["chosenOption"].integer();
  const int chosenLifeline = s.game()["chosenLifeline"].integer();

  GetParam().target.tap(s);

  EXPECT_EQ(popupCount(s), 1u) << "no second popup beside the leaving one";
  EXPECT_FALSE(s.paused());
  EXPECT_FALSE(IsGamePause);
  EXPECT_EQ(s.game()["chosenOption"].integer(), chosenOption);
  EXPECT_EQ(s.game()["chosenLifeline"].integer(), chosenLifeline);
  EXPECT_EQ(s.g.node("ladderPanel")["actions"].integer(), 0) << "the prize ladder stays where it is";
  EXPECT_EQ(s.g.node("ladderPanel")["opacity"].integer(), 255);
  // Long enough for the home button's half second and the leaving popup's exit.
  s.run(0.6);
  EXPECT_TRUE(s.g.host().items().empty()) << "no advertisement: the way home was not taken";
  EXPECT_EQ(s.g.scene(), "Playarea");
  EXPECT_TRUE(s.g.tree()["transition"].isNull());
  EXPECT_EQ(popupCount(s), 0u);
  EXPECT_FALSE(s.paused());
}

INSTANTIATE_TEST_SUITE_P(Popups, TapUnderLeavingPopup, ::testing::ValuesIn(allCases()),
                         [](const auto& info) {
                           return std::string(info.param.leaving.name) + "Then" + info.param.target.name;
                         });

// The back key while a popup leaves: the popup has answered and finishes its own response (a confirmed
// lock is judged, a confirmed lifeline used); the key neither cuts it short nor leaves for the menu.
class BackKeyUnderLeavingPopup : public ::testing::TestWithParam<Leaving> {};

TEST_P(BackKeyUnderLeavingPopup, LetsTheAnswerFinish) {
  PlaySession s;
  s.at(kShown + 1.5);
  s.g.audio();
  GetParam().answer(s);
  s.g.back();
  EXPECT_EQ(popupCount(s), 1u) << "the leaving popup is not removed early";
  s.run(0.35);
  GetParam().done(s, s.g.audio());
  EXPECT_EQ(popupCount(s), 0u);
  EXPECT_FALSE(IsGamePause);
  EXPECT_EQ(s.g.scene(), "Playarea");
  EXPECT_TRUE(s.g.tree()["transition"].isNull());
  s.g.back();
  EXPECT_FALSE(s.g.tree()["transition"].isNull()) << "once it has gone, the back key leaves for the menu";
}

INSTANTIATE_TEST_SUITE_P(Popups, BackKeyUnderLeavingPopup, ::testing::ValuesIn(kLeaving),
                         [](const auto& info) { return std::string(info.param.name); });

// Once the popup has gone, the same controls act again.
TEST(TapAfterLeavingPopup, EachControlActsOnceThePopupHasGone) {
  for (const Target& t : kTargets) {
    SCOPED_TRACE(t.name);
    PlaySession s;
    s.at(kShown + 1.5);
    kLeaving[0].answer(s);  // the pause popup, continued
    s.run(0.3);
    ASSERT_EQ(popupCount(s), 0u);
    s.g.host();
    t.tap(s);
    const bool acted = popupCount(s) == 1 || s.g.node("ladderPanel")["actions"].integer() == 1 ||
                       !s.g.host().items().empty();
    EXPECT_TRUE(acted);
  }
}

// The first window in full: the pause popup's Continue, then an answer tap while it leaves. The
// popup's removal brings the paused effects back; no lock popup may be under it to be heard over.
TEST(TapUnderLeavingPopup, ContinueThenAnswerLeavesTheGameRunningWithNoLock) {
  PlaySession s;
  s.at(kShown + 1.5);
  s.g.tapNode("pauseButton");
  s.g.tapNode("continueButton");
  s.g.tapNode("answerBoxes[0]");
  EXPECT_TRUE(s.popups("ConfirmationPopup").empty());
  s.run(0.3);
  EXPECT_TRUE(s.popups("PausePopup").empty());
  EXPECT_TRUE(s.popups("ConfirmationPopup").empty());
  EXPECT_FALSE(s.paused());
  EXPECT_EQ(GameDriver::events(s.g.audio(), "resumeAllEffects").size(), 1u);
  s.g.tapNode("answerBoxes[0]");
  EXPECT_EQ(s.popups("ConfirmationPopup").size(), 1u) << "with the popup gone the answer tap asks for the lock";
  EXPECT_TRUE(s.paused());
}

}  // namespace
