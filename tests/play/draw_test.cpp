// The draw of GenerateNewQuestion: rows recorded per level in PreGeneratedQuestion, no question text
// twice in one game, rows coming round again only after their level is used up, a redraw (the
// question swap) never showing the row on screen, and a redraw restarting the reveal cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "flow_session.h"

namespace {

using flowtest::FlowGame;
using flowtest::kAnswerable;
using flowtest::kFrame;
using testgame::GameDriver;
using testjson::Json;

std::string trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

const std::string& textOf(int level, int row) {
  return Question[static_cast<std::size_t>(level)][static_cast<std::size_t>(row)];
}

// Watches one game's draws and checks each against the rules of the draw.
class DrawChecker {
 public:
  explicit DrawChecker(FlowGame& f) : f_(f) {}

  // Draws at CurrentQuestion through the screen, as the next button and the swap do, and checks it.
  void draw(bool swap) {
    const int level = CurrentQuestion - 1;
    const std::vector<int> before = PreGeneratedQuestion[static_cast<std::size_t>(level)];
    const int onScreen = f_.screen()->questionIndex;
    f_.screen()->GenerateNewQuestion();
    f_.g.frames(1);
    check(level, before, swap ? onScreen : -1);
  }
  // Checks the draw the screen made on its creation.
  void first(const std::vector<int>& before) { check(CurrentQuestion - 1, before, -1); }

  std::set<std::string> asked;
  int draws = 0;

 private:
  void check(int level, const std::vector<int>& before, int onScreen) {
    const int row = f_.row();
    const int rows = static_cast<int>(Question[static_cast<std::size_t>(level)].size());
    const std::vector<int>& after = PreGeneratedQuestion[static_cast<std::size_t>(level)];
    const std::string text = trimmed(textOf(level, row));
    ASSERT_GE(row, 0);
    ASSERT_LT(row, rows);
    EXPECT_EQ(f_.g.node("questionLabel")["text"].str(), textOf(level, row));
    EXPECT_NE(row, onScreen) << "a redraw showed the row on screen again, level " << level;
    EXPECT_EQ(asked.count(text), 0u) << "question text asked twice in one game: " << text;
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back(), row) << "the row asked is recorded";
    const bool newRound = after.size() == 1 && !before.empty();
    if (!newRound) {
      EXPECT_EQ(std::vector<int>(after.begin(), after.end() - 1), before);
      EXPECT_EQ(std::count(before.begin(), before.end(), row), 0) << "a recorded row was drawn, level " << level;
    } else {
      // A new round only when no row outside the list could be asked.
      for (int i = 0; i < rows; ++i) {
        if (std::count(before.begin(), before.end(), i) > 0 || i == onScreen) continue;
        EXPECT_EQ(asked.count(trimmed(textOf(level, i))), 1u)
            << "level " << level << " started a new round while row " << i << " was free";
      }
    }
    asked.insert(text);
    ++draws;
  }

  FlowGame& f_;
};

// Many seeded games, three per process so that the lists carry over from game to game, each game
// running all fifteen questions with one swap at a question chosen by the seed.
class NoRepeats : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(NoRepeats, NoQuestionTextTwiceInAGameAndNoRecordedRowDrawnBeforeItsLevelIsUsedUp) {
  const std::uint32_t seed = GetParam();
  FlowGame f(seed);
  for (int game = 0; game < 3; ++game) {
    SCOPED_TRACE("game " + std::to_string(game));
    DrawChecker d(f);
    // The first draw came with the screen; the reset before it emptied level 0's list.
    d.first({});
    const int swapAt = 1 + static_cast<int>((seed * 7 + static_cast<unsigned>(game) * 5) % 15);
    for (int q = 1; q <= 15; ++q) {
      if (q > 1) {
        CurrentQuestion = q;
        d.draw(false);
      }
      if (q == swapAt) d.draw(true);
    }
    EXPECT_EQ(d.draws, 16);
    if (testing::Test::HasFailure()) return;

    // Back to the menu: the reset empties level 0's list only.
    const std::vector<int> level5 = PreGeneratedQuestion[5];
    f.at(1.5);  // past the fade into the play screen, which delivers no key
    f.g.back();
    f.run(1.1);
    ASSERT_EQ(f.g.scene(), "MainScreen");
    EXPECT_TRUE(PreGeneratedQuestion[0].empty());
    EXPECT_EQ(PreGeneratedQuestion[5], level5);
    f.g.step(2.6);
    f.enterPlay();
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, NoRepeats, ::testing::Range(1u, 41u));

// The same over a bank in which every level's even rows repeat level 0's question texts, padded with
// blanks, so that a game meets the same text at many levels; the odd rows keep texts of their own.
class NoRepeatsSharedTexts : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(NoRepeatsSharedTexts, TextAskedAtOneLevelIsPassedOverAtTheNext) {
  const std::uint32_t seed = GetParam();
  FlowGame f(seed);
  const std::vector<std::string> pool = Question[0];
  for (std::size_t level = 1; level < 15; ++level) {
    for (std::size_t i = 0; i < Question[level].size(); i += 2) {
      const std::string& t = pool[(i / 2 + 3 * level) % pool.size()];
      Question[level][i] = (level % 2 ? " " : "") + t + (i % 4 ? "  " : "");
    }
  }
  DrawChecker d(f);
  d.first({});
  const int swapAt = 2 + static_cast<int>(seed % 14);
  for (int q = 2; q <= 15; ++q) {
    CurrentQuestion = q;
    d.draw(false);
    if (q == swapAt) d.draw(true);
  }
  EXPECT_EQ(d.draws, 16);
}

INSTANTIATE_TEST_SUITE_P(Seeds, NoRepeatsSharedTexts, ::testing::Range(1u, 31u));

// Games that each ask one question at level 9 (7 rows): the rows come in rounds of all seven.
TEST(DrawRounds, RowsOfALevelComeRoundAgainOnlyAfterEveryRowWasAsked) {
  FlowGame f(5, 10);
  std::vector<int> rows;
  for (int game = 0; game < 21; ++game) {
    rows.push_back(f.row());
    f.at(1.5);
    f.g.back();
    f.run(1.1);
    f.g.step(2.6);
    CurrentQuestion = 10;
    f.enterPlay();
  }
  ASSERT_EQ(Question[9].size(), 7u);
  for (std::size_t round = 0; round < 3; ++round) {
    std::vector<int> r(rows.begin() + static_cast<long>(7 * round), rows.begin() + static_cast<long>(7 * round + 7));
    std::sort(r.begin(), r.end());
    EXPECT_EQ(r, (std::vector<int>{0, 1, 2, 3, 4, 5, 6})) << "round " << round;
  }
}

// Redraws at one level, many in a row, as repeated swaps: never the row on screen.
class SwapAtLevel : public ::testing::TestWithParam<int> {};

TEST_P(SwapAtLevel, RedrawNeverShowsTheRowOnScreen) {
  const int q = GetParam();
  FlowGame f(90 + static_cast<std::uint32_t>(q), q);
  const int level = q - 1;
  const int rows = static_cast<int>(Question[static_cast<std::size_t>(level)].size());
  std::set<std::string> levelTexts;
  for (int i = 0; i < rows; ++i) levelTexts.insert(trimmed(textOf(level, i)));
  std::set<std::string> seen{trimmed(textOf(level, f.row()))};
  for (int n = 0; n < 3 * rows; ++n) {
    const int before = f.row();
    const std::string beforeText = f.g.node("questionLabel")["text"].str();
    f.screen()->GenerateNewQuestion();
    f.g.frames(1);
    const int after = f.row();
    ASSERT_NE(after, before) << "swap " << n;
    const std::string text = trimmed(textOf(level, after));
    if (seen.size() < levelTexts.size()) {
      EXPECT_EQ(seen.count(text), 0u) << "a text of this game came again while others were left, swap " << n;
    }
    EXPECT_NE(f.g.node("questionLabel")["text"].str(), beforeText);
    seen.insert(text);
  }
}

INSTANTIATE_TEST_SUITE_P(Questions, SwapAtLevel, ::testing::Range(1, 16));

// A redraw during a reveal starts a full reveal and drops the old one's steps: one music loop, one
// panel slide, boxes at 3 to 6 s of the new clock.
TEST(Redraw, DuringARevealRestartsTheClockAndLeavesOneMusicLoop) {
  FlowGame f(101);
  f.at(5.0);  // boxes A to C shown
  f.screen()->GenerateNewQuestion();
  ASSERT_TRUE(f.takeDraw());
  for (int k = 0; k < 4; ++k) EXPECT_FALSE(f.g.node("answerBoxes[" + std::to_string(k) + "]")["visible"].boolean());
  EXPECT_EQ(f.g.node("bottomPanel")["pos"][1].num(), -300);

  f.at(3.0);  // the old clock's 8 s: nothing of the old reveal happens
  Json audio = f.g.audio();
  EXPECT_TRUE(GameDriver::events(audio, "playEffect", "AfterQuestionMusic.mp3").empty());
  EXPECT_EQ(f.g.node("bottomPanel")["pos"][1].num(), -300);
  EXPECT_FALSE(f.g.node("timerBack")["visible"].boolean());
  EXPECT_TRUE(f.g.node("answerBoxes[0]")["visible"].boolean());
  EXPECT_FALSE(f.g.node("answerBoxes[1]")["visible"].boolean());

  f.at(8.0);
  audio = f.g.audio();
  const auto music = GameDriver::events(audio, "playEffect", "AfterQuestionMusic.mp3");
  ASSERT_EQ(music.size(), 1u);
  EXPECT_NEAR(music[0]["t"].num() - f.drawAt, 7.0, 1e-6);
  EXPECT_EQ(GameDriver::events(audio, "playEffect", "ReadyGo.mp3").size(), 3u) << "boxes B to D";
  EXPECT_EQ(f.g.node("bottomPanel")["pos"][1].num(), 0);
  EXPECT_TRUE(f.g.node("timerBack")["visible"].boolean());

  // A redraw once the music plays stops it; the new reveal starts its own.
  const int oldMusic = f.game()["musicSoundId"].integer();
  f.screen()->GenerateNewQuestion();
  ASSERT_TRUE(f.takeDraw());
  f.at(8.0);
  audio = f.g.audio();
  const auto again = GameDriver::events(audio, "playEffect", "AfterQuestionMusic.mp3");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_NE(again[0]["id"].integer(), oldMusic);
  f.run(20);
  EXPECT_TRUE(GameDriver::events(f.g.audio(), "playEffect", "AfterQuestionMusic.mp3").empty());
}

// The swap lifeline goes through the same draw.
TEST(Redraw, SwapLifelineShowsAnotherQuestionAndUndoesNothingElse) {
  FlowGame f(111, 3);
  f.at(kAnswerable);
  const int before = f.row();
  const std::string text = trimmed(f.bankQuestion());
  f.g.tapNode("lifelineIcons[0]");
  f.tapPopupButton("LifeLineConfirmationPopup", "yesButton");
  f.run(0.2);
  ASSERT_TRUE(f.takeDraw());
  EXPECT_NE(f.row(), before);
  EXPECT_NE(trimmed(f.bankQuestion()), text);
  EXPECT_EQ(f.g.node("lifelineIcons[0]")["opacity"].integer(), 150);
  EXPECT_EQ(f.question(), 3);
  f.at(kAnswerable);
  f.lock(f.right());
  EXPECT_EQ(flowtest::countLines(f.g.log(), "Right Answer"), 1) << "the swapped question is judged by its own row";
}

// The draw shows the options again that the 50:50 of the question before took away.
TEST(Redraw, BringsBackOptionTextsHiddenBefore) {
  FlowGame f(121);
  f.at(kAnswerable);
  Playarea* screen = f.screen();
  screen->answerLabels[1]->setVisible(false);
  screen->answerLabels[3]->setVisible(false);
  screen->answerLabels[2]->setOpacity(10);
  screen->GenerateNewQuestion();
  for (int k = 0; k < 4; ++k) {
    const Json label = f.g.node("answerLabels[" + std::to_string(k) + "]");
    EXPECT_TRUE(label["visible"].boolean()) << k;
    EXPECT_EQ(label["opacity"].integer(), 255) << k;
  }
  EXPECT_FALSE(screen->lifelineOpen);
}

}  // namespace
