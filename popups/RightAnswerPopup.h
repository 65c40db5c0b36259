// Shown after a right answer to questions 1 to 14: the prize reached over a shower of banknotes, and
// a next button that runs onNext (the play screen draws the next question) 0.3 s after the tap.
//
//   auto* popup = playarea->OpenPopup<RightAnswerPopup>(100, 2373);
//   popup->setScore(0);                       // prize text of CurrentQuestion, particles
//   popup->onNext = [playarea] { playarea->GenerateNewQuestion(); };
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/label.h"
#include "popups/Popup.h"

class RightAnswerPopup : public Popup<RightAnswerPopup> {
 public:
  static constexpr std::string_view kClassName = "RightAnswerPopup";

  ~RightAnswerPopup() override = default;

  // The creation hook.
  bool init();

  // Shows the ladder text of CurrentQuestion and starts the banknote particles (small notes up to
  // question 9, large ones from 10). The amount passed does not change the text.
  void setScore(std::int32_t score);

  hz::Sprite* prizeBox = nullptr;
  hz::Label* prizeLabel = nullptr;
  hz::Sprite* nextButton = nullptr;
  // Handed by the screen that opens the popup: what next leads to, 0.3 s after the tap.
  std::function<void()> onNext;

 protected:
  bool onTouchBegan(hz::Touch& touch) override;
};
