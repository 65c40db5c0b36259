// Ends a game after a wrong answer: "True answer is :" with the right option, the prize kept ("0",
// "10,000" or "3,20,000" by the question answered wrong), and a quit button that asks the host for a
// full-screen ad, resets the game and fades to the main menu 0.1 s later.
//
//   auto* popup = playarea->OpenPopup<WrongAnswerPopup>(1000, 2374);   // prize kept already shown
//   popup->setScore(0);
//   popup->SetRightAnswer("Willow wood");
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/label.h"
#include "popups/Popup.h"

class WrongAnswerPopup : public Popup<WrongAnswerPopup> {
 public:
  static constexpr std::string_view kClassName = "WrongAnswerPopup";

  ~WrongAnswerPopup() override = default;

  // The creation hook.
  bool init();

  // Shows the prize kept for CurrentQuestion; the amount passed does not change the text.
  void setScore(std::int32_t score);
  // "True answer is :" followed directly by the answer, fitted to 450 units.
  void SetRightAnswer(const std::string& answer);

  hz::Label* answerLabel = nullptr;
  hz::Sprite* prizeBox = nullptr;
  hz::Label* prizeLabel = nullptr;
  hz::Sprite* quitButton = nullptr;

 protected:
  bool onTouchBegan(hz::Touch& touch) override;
};
