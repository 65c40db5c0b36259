// Steps of a question that are still to come when it ends. The answer boxes are all shown from 6 s,
// the music starts at 7 s and the countdown and input at 8 s: a verdict, or the home button, ends the
// question, so those steps do nothing (no music under the verdict, no countdown that runs on to a
// time-over popup beside the verdict's own, no input switched on again). And a count that falls while
// a lock popup is leaving waits for it: one popup at a time.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "play_session.h"

namespace {

using playtest::PlaySession;
using testgame::GameDriver;
using testjson::Json;

struct Case {
  const char* name;
  double lockAt;  // seconds after the play screen was made
  bool right;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class VerdictInReveal : public ::testing::TestWithParam<Case> {};

TEST_P(VerdictInReveal, EndsTheRevealStillToCome) {
  const Case& c = GetParam();
  PlaySession s;
  s.at(c.lockAt);
  const int right = s.right();
  const int chosen = c.right ? right : (right + 1) % 4;
  s.tapAnswer(chosen);
  s.g.tapNode("yesButton");
  s.run(0.25);
  const Json verdict = s.g.audio();
  ASSERT_EQ(GameDriver::events(verdict, "playEffect", c.right ? "LockMusic.mp3" : "WrongAnswerMusic.mp3").size(), 1u);
  const int countdown = s.countdown();

  s.at(9.0);  // past the reveal's music, countdown and input steps
  const Json after = s.g.audio();
  EXPECT_TRUE(GameDriver::events(after, "playEffect", "AfterQuestionMusic.mp3").empty())
      << "no question music starts after the verdict";
  EXPECT_FALSE(s.g.node("timerBack")["visible"].boolean()) << "the countdown is not shown again";
  s.run(10);
  EXPECT_EQ(s.countdown(), countdown) << "nor does it count";
  if (!c.right) {
    s.run(100);
    EXPECT_EQ(s.popups("WrongAnswerPopup").size(), 1u);
    EXPECT_TRUE(s.popups("TimeOver").empty()) << "no time-over popup beside the verdict's";
  } else {
    EXPECT_EQ(s.popups("RightAnswerPopup").size(), 1u);
    EXPECT_TRUE(s.popups("TimeOver").empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Flow, VerdictInReveal,
                         ::testing::Values(Case{"WrongBeforeTheMusic", 6.5, false},
                                           Case{"WrongAfterTheMusic", 7.5, false},
                                           Case{"RightBeforeTheMusic", 6.5, true},
                                           Case{"RightAfterTheMusic", 7.5, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The home button switches the play screen's input off and leaves half a second later; the reveal
// must not switch the input on again in that half second, nor start the music.
class HomeInReveal : public ::testing::TestWithParam<double> {};

TEST_P(HomeInReveal, LeavesWithTheInputOffAndNoMusic) {
  PlaySession s;
  s.at(GetParam());
  s.g.audio();
  s.g.tapNode("homeButton");
  s.at(GetParam() + 0.3);  // past the reveal's step at 7 s or 8 s
  s.g.tapNode("answerBoxes[0]");
  EXPECT_TRUE(s.popups("ConfirmationPopup").empty()) << "the answer tap opens nothing";
  EXPECT_FALSE(s.paused());
  EXPECT_TRUE(GameDriver::events(s.g.audio(), "playEffect", "AfterQuestionMusic.mp3").empty());
  s.run(0.25);
  EXPECT_EQ(s.g.scene(), "MainScreen") << "on its way to the menu";
  EXPECT_FALSE(s.g.tree()["transition"].isNull());
}

INSTANTIATE_TEST_SUITE_P(Flow, HomeInReveal, ::testing::Values(6.9, 7.9), [](const auto& info) {
  return info.param < 7 ? std::string("BeforeTheMusic") : std::string("BeforeTheInput");
});

}  // namespace

namespace {

// The last count falls between a confirmed lock and its verdict (0.2 s later), or while a declined
// lock is leaving (0.3 s): one popup at a time all the same. A lock confirmed in time is judged; after
// a declined one the time runs out as soon as the popup has gone.
struct LastCountCase {
  const char* name;
  const char* button;
  bool right;
  const char* endsWith;
};

void PrintTo(const LastCountCase& c, std::ostream* os) { *os << c.name; }

class LastCountUnderLeavingLock : public ::testing::TestWithParam<LastCountCase> {};

TEST_P(LastCountUnderLeavingLock, OnePopupAtATime) {
  const LastCountCase& c = GetParam();
  PlaySession s;
  s.at(8.0);  // the countdown starts; its next count falls at 10 s
  s.screen()->countdown = 1;
  s.at(9.9);
  const int right = s.right();
  s.tapAnswer(c.right ? right : (right + 1) % 4);
  s.g.tapNode(c.button);
  for (int frame = 0; frame < 60; ++frame) {
    s.run(1.0 / 60);
    std::size_t shown = 0;
    for (const char* cls : {"ConfirmationPopup", "TimeOver", "WrongAnswerPopup", "RightAnswerPopup"}) {
      shown += s.popups(cls).size();
    }
    ASSERT_LE(shown, 1u) << "frame " << frame;
  }
  s.run(4.5);  // the right-answer popup opens 4 s after its verdict
  EXPECT_EQ(s.popups(c.endsWith).size(), 1u);
  EXPECT_EQ(s.popups("TimeOver").size() + s.popups("WrongAnswerPopup").size() + s.popups("RightAnswerPopup").size(),
            1u);
  if (std::string(c.endsWith) == "TimeOver") {
    EXPECT_EQ(s.countdown(), 0);
    EXPECT_TRUE(s.popups("ConfirmationPopup").empty());
  }
}

// A count held for a leaving popup falls when it has gone, and the next a full interval after it.
TEST(HeldCount, FallsWhenThePopupHasGoneAndTheNextTwoSecondsLater) {
  PlaySession s;
  s.at(8.0);
  const int start = s.countdown();
  s.at(9.9);
  s.g.tapNode("answerBoxes[0]");
  s.g.tapNode("noButton");  // leaves at 10.2 s; the count due at 10 s waits for it
  s.at(10.15);
  EXPECT_EQ(s.countdown(), start);
  s.at(10.25);
  EXPECT_EQ(s.countdown(), start - 1);
  s.at(12.2);
  EXPECT_EQ(s.countdown(), start - 1);
  s.at(12.3);
  EXPECT_EQ(s.countdown(), start - 2);
}

INSTANTIATE_TEST_SUITE_P(Flow, LastCountUnderLeavingLock,
                         ::testing::Values(LastCountCase{"YesWrong", "yesButton", false, "WrongAnswerPopup"},
                                           LastCountCase{"YesRight", "yesButton", true, "RightAnswerPopup"},
                                           LastCountCase{"No", "noButton", false, "TimeOver"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// What of a question a player sees or hears change: which answer boxes are shown, the countdown's
// text, whether it is shown.
struct QuestionLook {
  std::array<bool, 4> boxes{};
  std::string count;
  bool countShown = false;
  bool operator==(const QuestionLook&) const = default;
};

void PrintTo(const QuestionLook& l, std::ostream* os) {
  *os << "boxes " << l.boxes[0] << l.boxes[1] << l.boxes[2] << l.boxes[3] << ", count \"" << l.count << "\""
      << (l.countShown ? " shown" : " hidden");
}

QuestionLook look(PlaySession& s) {
  QuestionLook l;
  for (int k = 0; k < 4; ++k) {
    l.boxes[static_cast<std::size_t>(k)] = s.g.node("answerBoxes[" + std::to_string(k) + "]")["visible"].boolean();
  }
  l.count = s.timerText();
  l.countShown = s.g.node("timerBack")["visible"].boolean();
  return l;
}

// The phases a run of frames passes through, each once in the order met.
void notePhase(std::vector<std::string>& phases, const std::string& phase) {
  if (phases.empty() || phases.back() != phase) phases.push_back(phase);
}

// A lock confirmed while the answer boxes are still coming in (the first question listens from the
// start): from its verdict on, nothing of the reveal runs — no box appears, no "ReadyGo.mp3", no music,
// no countdown — and the phase goes from the lock to the verdict (right) or the popup (wrong).
struct RevealLockCase {
  const char* name;
  std::uint32_t seed;
  bool right;
};

void PrintTo(const RevealLockCase& c, std::ostream* os) { *os << c.name; }

class LockInReveal : public ::testing::TestWithParam<RevealLockCase> {};

TEST_P(LockInReveal, NothingOfTheRevealPlaysOnAfterTheVerdict) {
  const RevealLockCase& c = GetParam();
  PlaySession s(c.seed);
  s.at(1.0);
  const int right = s.right();
  // The box to lock: the right one as soon as it is shown, or a wrong one among the first two.
  const int chosen = c.right ? right : (right == 0 ? 1 : 0);
  s.at(3.0 + chosen + 0.05);
  ASSERT_TRUE(s.g.node("answerBoxes[" + std::to_string(chosen) + "]")["visible"].boolean());
  s.tapAnswer(chosen);
  ASSERT_EQ(s.popups("ConfirmationPopup").size(), 1u);
  s.g.tapNode("ConfirmationPopup/yesButton");
  std::vector<std::string> phases;
  notePhase(phases, s.game()["phase"].str());
  while (GameDriver::events(s.g.audio(), "playEffect", c.right ? "LockMusic.mp3" : "WrongAnswerMusic.mp3").empty()) {
    ASSERT_LT(s.since(), 8.0) << "no verdict";
    s.run(1.0 / 60);
    notePhase(phases, s.game()["phase"].str());
  }
  const QuestionLook judged = look(s);
  // Past every step of the reveal (boxes to 6 s, music at 7 s, countdown at 8 s), until just before
  // the right-answer popup.
  const double verdictAt = s.since();
  while (s.since() < verdictAt + 3.9) {
    s.run(1.0 / 60);
    notePhase(phases, s.game()["phase"].str());
    ASSERT_EQ(look(s), judged) << "at " << s.since() << " s the question changed after its verdict";
  }
  const Json after = s.g.audio();
  EXPECT_TRUE(GameDriver::events(after, "playEffect", "ReadyGo.mp3").empty()) << "no box sounds after the verdict";
  EXPECT_TRUE(GameDriver::events(after, "playEffect", "AfterQuestionMusic.mp3").empty());
  s.run(0.2);
  notePhase(phases, s.game()["phase"].str());
  const std::vector<std::string> wanted =
      c.right ? std::vector<std::string>{"locking", "verdict", "popup"} : std::vector<std::string>{"locking", "popup"};
  EXPECT_EQ(phases, wanted);
}

INSTANTIATE_TEST_SUITE_P(Flow, LockInReveal,
                         ::testing::Values(RevealLockCase{"WrongSeed100", 100, false},
                                           RevealLockCase{"WrongSeed3", 3, false},
                                           RevealLockCase{"RightSeed100", 100, true},
                                           RevealLockCase{"RightSeed3", 3, true},
                                           RevealLockCase{"RightSeed7", 7, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Time over during the reveal of a swapped question ends it as a verdict does: after the time-over
// popup opens, no box appears, no sound but the popup's own starts, and no music loops.
TEST(TimeOverInReveal, EndsTheRevealAndNoGameSoundStartsAfterIt) {
  PlaySession s(100);
  s.at(8.0 + 2 * 42 + 0.5);  // 3 counts left
  ASSERT_EQ(s.countdown(), 3);
  s.useLifeline(0);
  while (s.popups("TimeOver").empty()) {
    ASSERT_LT(s.since(), 8.0 + 90 + 1) << "the countdown reaches 0 during the new reveal";
    s.run(1.0 / 60);
  }
  s.g.audio();
  const QuestionLook over = look(s);
  EXPECT_FALSE(over.boxes[3]) << "the time ran out before the last box";
  for (int i = 0; i < 12 * 60; ++i) {
    s.run(1.0 / 60);
    ASSERT_EQ(look(s), over) << "at " << s.since() << " s the question changed after time over";
  }
  const Json after = s.g.audio();
  EXPECT_TRUE(GameDriver::events(after, "playEffect").empty()) << "a game sound started after time over";
  EXPECT_EQ(s.countdown(), 0);
  s.g.tapNode("TimeOver/homeButton");
  const Json home = s.g.audio();
  const auto sounds = GameDriver::events(home, "playEffect");
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0]["file"].str(), "ButtonSound.mp3") << "the popup's own sound";
}

// The home button ends the reveal at once: in the half second before the menu, no box appears and no
// box sound plays.
TEST(HomeInRevealBoxes, NoBoxAppearsOnTheWayToTheMenu) {
  PlaySession s;
  s.at(3.7);  // box A shown, B due at 4 s
  s.g.audio();
  const QuestionLook before = look(s);
  s.g.tapNode("homeButton");
  for (int i = 0; i < 29; ++i) {
    s.run(1.0 / 60);
    ASSERT_EQ(look(s), before) << "at " << s.since() << " s";
  }
  EXPECT_TRUE(GameDriver::events(s.g.audio(), "playEffect", "ReadyGo.mp3").empty());
}

}  // namespace

namespace {

// The home button with the last count about to fall: on the way to the menu the count stands, and no
// time-over popup opens in the half second before the menu.
TEST(HomeWithTheLastCountDue, TheCountStandsAndNoTimeOverOpens) {
  PlaySession s;
  s.at(8.0);
  s.screen()->countdown = 1;  // the count due at 10 s is the last
  s.at(9.8);
  s.g.tapNode("homeButton");
  s.g.audio();
  for (int i = 0; i < 29; ++i) {
    s.run(1.0 / 60);
    ASSERT_EQ(s.countdown(), 1) << "at " << s.since() << " s";
    ASSERT_TRUE(s.popups("TimeOver").empty()) << "at " << s.since() << " s";
  }
  EXPECT_TRUE(GameDriver::events(s.g.audio(), "playEffect").empty());
  s.run(0.1);
  EXPECT_EQ(s.g.scene(), "MainScreen");
}

}  // namespace
