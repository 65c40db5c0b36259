// One question from draw to verdict: the draw and the timed reveal, the tap on an answer box that asks
// for the lock, the verdict, and what follows a right answer.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bank/QuestionBank.h"
#include "core/GameState.h"
#include "engine/action.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "play/Playarea.h"
#include "popups/ConfirmationPopup.h"
#include "popups/RightAnswerPopup.h"
#include "popups/VantoraPopup.h"
#include "popups/WrongAnswerPopup.h"
#include "ui/Words.h"

using namespace hz::act;

namespace {

constexpr hz::Color3 kWhite{255, 255, 255};
constexpr hz::Color3 kYellow{255, 255, 0};
constexpr hz::Color3 kGreen{0, 255, 0};
// The safe rungs of the ladder, by question.
constexpr int kSafeRungs[] = {4, 9};

// Whether row `index` of `level` exists in all six sequences of the bank.
bool rowExists(int level, int index) {
  if (level < 0 || level >= static_cast<int>(Question.size()) || index < 0) return false;
  const auto l = static_cast<std::size_t>(level);
  const auto i = static_cast<std::size_t>(index);
  return i < Question[l].size() && i < QuestionAnswerA[l].size() && i < QuestionAnswerB[l].size() &&
         i < QuestionAnswerC[l].size() && i < QuestionAnswerD[l].size() && i < RightAnswerIndex[l].size();
}

// The number of rows the six sequences of a level all hold.
int rowsOf(int level) {
  if (level < 0 || level >= static_cast<int>(Question.size())) return 0;
  const auto l = static_cast<std::size_t>(level);
  const std::size_t n = std::min({Question[l].size(), QuestionAnswerA[l].size(), QuestionAnswerB[l].size(),
                                  QuestionAnswerC[l].size(), QuestionAnswerD[l].size(), RightAnswerIndex[l].size()});
  return static_cast<int>(n);
}

std::string trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

// Draws the row of `level` to ask next and records it. Rows asked are kept per level in
// PreGeneratedQuestion; a draw takes a row that is not recorded, not the one on screen (a swap) and
// whose question text was not asked yet in this game. When no such row is left, the level starts a
// new round: its list is emptied and the rows asked in earlier rounds may come again, still not the
// row on screen nor a text asked in this game. Only a level whose every other row carries a text
// asked in this game gives up the text rule. The first draw is the plain arc4random() % rows; when
// it meets a row that may not be asked, one more draw picks among the rows that may.
int Playarea::DrawQuestionRow(int level) {
  const int rows = rowsOf(level);
  const auto& texts = Question[static_cast<std::size_t>(level)];
  std::vector<std::int32_t>& asked = PreGeneratedQuestion[static_cast<std::size_t>(level)];
  const bool swap = shownLevel == level && rows > 1 && questionIndex >= 0 && questionIndex < rows;

  auto recorded = [&](int i) { return std::find(asked.begin(), asked.end(), i) != asked.end(); };
  auto onScreen = [&](int i) { return swap && i == questionIndex; };
  auto textAsked = [&](int i) {
    return std::find(askedTexts.begin(), askedTexts.end(), trimmed(texts[static_cast<std::size_t>(i)])) !=
           askedTexts.end();
  };

  std::vector<int> free;
  auto collect = [&](auto&& allowed) {
    free.clear();
    for (int i = 0; i < rows; ++i) {
      if (allowed(i)) free.push_back(i);
    }
  };
  collect([&](int i) { return !recorded(i) && !onScreen(i) && !textAsked(i); });
  if (free.empty()) {
    asked.clear();
    collect([&](int i) { return !onScreen(i) && !textAsked(i); });
  }
  if (free.empty()) collect([&](int i) { return !onScreen(i); });

  int index = static_cast<int>(hz::arc4random() % static_cast<std::uint32_t>(rows));
  if (!free.empty() && std::find(free.begin(), free.end(), index) == free.end()) {
    index = free[hz::arc4random() % static_cast<std::uint32_t>(free.size())];
  }
  asked.push_back(index);
  askedTexts.push_back(trimmed(texts[static_cast<std::size_t>(index)]));
  return index;
}

void Playarea::GenerateNewQuestion() {
  lifelineOpen = false;

  const int level = CurrentQuestion - 1;
  if (rowsOf(level) == 0) {
    hz::log("No question to ask: level %d of the question bank holds no row", level);
    return;
  }
  questionIndex = DrawQuestionRow(level);
  shownLevel = level;
  const auto l = static_cast<std::size_t>(level);
  const auto i = static_cast<std::size_t>(questionIndex);

  questionLabel->setString(Question[l][i]);
  questionLabel->setDimensions({800, 200});
  questionLabel->setOverflowShrink(true);

  answerLabels[0]->setString(QuestionAnswerA[l][i]);
  answerLabels[1]->setString(QuestionAnswerB[l][i]);
  answerLabels[2]->setString(QuestionAnswerC[l][i]);
  answerLabels[3]->setString(QuestionAnswerD[l][i]);

  hz::debugLog("Generate Right Answer::%d", RightAnswerIndex[l][i]);

  hz::AudioFront& audio = hz::engine().audio();
  audio.stopEffect(musicSoundId);

  // Undoes the 50:50 of an earlier question.
  for (hz::Label* label : answerLabels) {
    label->setVisible(true);
    label->setOpacity(255);
  }

  // A reveal replaces any reveal still running: none of its steps still to come runs.
  question.end();
  stage = QuestionStage::Revealing;

  for (std::size_t k = 0; k < answerBoxes.size(); ++k) {
    answerLabels[k]->setDimensions({355, 76});
    answerLabels[k]->setOverflowShrink(true);
    hz::Sprite* box = answerBoxes[k];
    box->stopAllActions();
    box->setScale(1.0f);
    box->setVisible(false);
    question.after(3.0 + static_cast<double>(k), [box] {
      box->setVisible(true);
      playEffect("ReadyGo.mp3");
      box->runAction(easeBackInOut(sequence(scaleTo(0.2, 1.05f), scaleTo(0.1, 1.0f))));
    });
  }

  bottomPanel->stopAllActions();
  bottomPanel->setPosition(bottomPanel->position().x, -300);
  question.after(7.0, [this] {
    musicSoundId = playEffect("AfterQuestionMusic.mp3", true);
    bottomPanel->runAction(moveTo(1.0, {0, 0}));
  });
  question.after(8.0, [this] {
    stage = QuestionStage::Answering;
    ResetTimer();
    ShowTimer();
    EnabledKeyBack();
    EnabledTouch();
    AnnounceQuestion();
  });

  // The ladder: every rung white, the safe rungs yellow, the current rung green and pulsing.
  for (hz::Label* rung : ladderLabels) {
    if (!rung) continue;
    rung->stopAllActions();
    rung->setScale(1.0f);
    rung->setColor(kWhite);
  }
  for (int safe : kSafeRungs) {
    if (CurrentQuestion != safe && ladderLabels[static_cast<std::size_t>(safe - 1)]) {
      ladderLabels[static_cast<std::size_t>(safe - 1)]->setColor(kYellow);
    }
  }
  if (CurrentQuestion >= 1 && CurrentQuestion <= static_cast<int>(ladderLabels.size())) {
    if (hz::Label* current = ladderLabels[static_cast<std::size_t>(CurrentQuestion - 1)]) {
      current->setColor(kGreen);
      current->runAction(repeatForever(sequence(scaleTo(0.3, 1.1f), scaleTo(0.2, 1.0f))));
    }
  }
}

// The question and its options, for a screen reader, once they can be answered: "Question 3. …? A: …".
void Playarea::AnnounceQuestion() {
  std::string text = "Question " + std::to_string(CurrentQuestion) + ". " + questionLabel->string();
  for (std::size_t k = 0; k < answerLabels.size(); ++k) {
    if (answerLabels[k]->visible()) text += " " + optionWords(static_cast<int>(k), answerLabels[k]->string()) + ".";
  }
  announce(std::move(text));
}

// The lock on answer box k, which TargetAt chose for the tap.
void Playarea::AnswerTap(int k) {
  hz::Sprite* box = answerBoxes[static_cast<std::size_t>(k)];
  playEffect("AnswerClickSound.mp3");
  TapEffect(box);
  if (ConfirmationPopup* popup = OpenPopup<ConfirmationPopup>(1000, kConfirmationTag)) {
    popup->setOption(k);
    popup->onYes = [this] { VerifyAnswer(); };
  }
  chosenOption = static_cast<std::int32_t>(k);
}

void Playarea::VerifyAnswer() {
  // The verdict ends the question: the steps still to come of its reveal (boxes, music, countdown,
  // input) and of an open lifeline (its close) are dropped, and the lifeline closes now.
  question.end();
  stage = QuestionStage::Judged;
  HideTimer();
  IsGamePause = false;
  hz::engine().audio().stopEffect(musicSoundId);
  CloseLifeline();
  HidePhoneAFriendLifeLine();
  lifelineOpen = false;
  DisabledTouch();

  const int level = CurrentQuestion - 1;
  if (!rowExists(level, questionIndex)) {
    hz::log("No verdict: row %d of level %d is not in the question bank", questionIndex, level);
    return;
  }
  const int right = RightAnswerIndex[static_cast<std::size_t>(level)][static_cast<std::size_t>(questionIndex)];
  if (chosenOption == right) {
    hz::debugLog("Right Answer");
    playEffect("LockMusic.mp3");
    ShowRupeesList();
    prizeLabel->setString(rupeesFor(CurrentQuestion));
    announce(std::string(pictureWords("CorrectAnswerText.png")) + " " + prizeWords(prizeLabel->string()));
    question.after(4.0, [this] { RightAnswerCallBack(); });
    return;
  }

  playEffect("WrongAnswerMusic.mp3");
  WrongAnswerPopup* popup = OpenPopup<WrongAnswerPopup>(1000, kWrongAnswerTag);
  if (!popup) return;
  popup->setScore(static_cast<std::int32_t>(TotalRupees));
  if (right >= 0 && right < static_cast<int>(answerLabels.size())) {
    const std::string answer = answerLabels[static_cast<std::size_t>(right)]->string();
    popup->SetRightAnswer(answer);
    announce(std::string(pictureWords("WrongAnswer.png")) + " " + popup->answerLabel->string() + " " +
             prizeWords(popup->prizeLabel->string()));
  } else {
    hz::log("No true answer to show: right option %d of row %d, level %d", right, questionIndex, level);
  }
}

void Playarea::RightAnswerCallBack() {
  HideRupeesList();
  if (CurrentQuestion == 15) {
    playEffect("ClappingSound.mp3");
    if (VantoraPopup* popup = OpenPopup<VantoraPopup>(100, kResultTag)) announce(popup->messageLabel->string());
    return;
  }
  HideTimer();
  playEffect("ClappingSound.mp3");
  if (RightAnswerPopup* popup = OpenPopup<RightAnswerPopup>(100, kResultTag)) {
    popup->setScore(static_cast<std::int32_t>(TotalRupees));
    popup->onNext = [this] { GenerateNewQuestion(); };
  }
  CurrentQuestion += 1;
}
