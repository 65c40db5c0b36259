#include "popups/WrongAnswerPopup.h"

#include "core/GameState.h"
#include "ui/Helpers.h"

using namespace hz::act;

bool WrongAnswerPopup::init() {
  addFrame(150);

  hz::Sprite* heading = hz::Sprite::create("WrongAnswer.png");
  heading->setPosition(523, 420);
  addChild(heading);

  const float w = panel->contentSize().width;
  answerLabel =
      hz::Label::createWithTTF("True answer is : ", "Cricket.ttf", 30, {w - 100, 0}, hz::HAlign::Center);
  answerLabel->setName("answerLabel");
  answerLabel->setOverflowShrink(true);
  answerLabel->setColor({255, 255, 255});
  answerLabel->setPosition(w * 0.5f, 99);
  panel->addChild(answerLabel);

  addPrizeBox(prizeBox, prizeLabel, 50);

  quitButton = addSprite(this, "Quit.png", "quitButton", {533, 208});
  quitButton->runAction(repeatForever(animate({"Quit.png", "Quit2.png"}, 0.3)));

  attachListeners();
  setScore(static_cast<std::int32_t>(TotalRupees));
  return true;
}

void WrongAnswerPopup::setScore(std::int32_t) {
  // The guaranteed prizes are fixed texts, not ladder entries.
  const char* kept = "0";
  if (CurrentQuestion >= 9) {
    kept = "3,20,000";
  } else if (CurrentQuestion >= 4) {
    kept = "10,000";
  }
  prizeLabel->setString(kept);
}

void WrongAnswerPopup::SetRightAnswer(const std::string& answer) {
  answerLabel->setString("True answer is :" + answer);
  answerLabel->setScale(getDisplayScale(450, answerLabel));
}

bool WrongAnswerPopup::onTouchBegan(hz::Touch&) {
  if (!hit(quitButton)) return true;

  newGameReset();
  leaveFor(quitButton, 0.1, handed().menuScene);
  return true;
}
