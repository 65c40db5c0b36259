// Asks whether to use the lifeline just tapped: a fixed picture with Yes and No. Yes has the play
// screen apply the remembered lifeline 0.2 s later; No resumes the game and restarts the countdown at
// once and leaves 0.3 s later. The popup must be a child of the play screen's layer.
//
//   auto* popup = LifeLineConfirmationPopup::create();
//   playarea->addChild(popup, 100, 333);
#pragma once

#include <string_view>

#include "popups/Popup.h"

class LifeLineConfirmationPopup : public YesNoPopup<LifeLineConfirmationPopup> {
 public:
  static constexpr std::string_view kClassName = "LifeLineConfirmationPopup";

  ~LifeLineConfirmationPopup() override = default;

  // The creation hook.
  bool init();

 protected:
  bool onTouchBegan(hz::Touch& touch) override;
};
