// Asks whether to use the lifeline just tapped: a fixed picture with Yes and No. It holds the game
// while it asks. Yes hands the game back and 0.2 s later runs onYes (the play screen applies the
// remembered lifeline); No hands the game back, runs onNo at once (the countdown restarts) and leaves
// 0.3 s later.
//
//   auto* popup = playarea->OpenPopup<LifeLineConfirmationPopup>(100, 333);
//   popup->onYes = [playarea] { playarea->LifeLineCallBack(); };
//   popup->onNo = [playarea] { playarea->ShowTimer(); };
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
