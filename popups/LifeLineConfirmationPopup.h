// Asks whether to use the lifeline just tapped: a fixed picture with Yes and No. Yes has the play
// screen apply the remembered lifeline 0.2 s later; No resumes the game and restarts the countdown at
// once and leaves 0.3 s later. The popup must be a child of the play screen's layer.
//
//   auto* popup = LifeLineConfirmationPopup::create();
//   playarea->addChild(popup, 100, 333);
#pragma once

#include <string_view>

#include "ui/GameLayer.h"

class LifeLineConfirmationPopup : public GameLayer<LifeLineConfirmationPopup> {
 public:
  static constexpr std::string_view kClassName = "LifeLineConfirmationPopup";

  LifeLineConfirmationPopup() : GameLayer(kPopupStyle) {}
  ~LifeLineConfirmationPopup() override = default;

  // The creation hook.
  bool init();

  hz::Sprite* bgDim = nullptr;
  hz::Sprite* panel = nullptr;
  hz::Sprite* yesButton = nullptr;
  hz::Sprite* noButton = nullptr;

 protected:
  bool onTouchBegan(hz::Touch& touch) override;
};
