// Asks whether to lock the option just tapped: "Do You want to lock Option A?" … "D?", with Yes and No.
// It holds the game while it asks. Yes hands the game back and 0.2 s later runs onYes (the play screen
// judges the answer it remembered), then leaves; No hands the game back and leaves 0.3 s later.
//
//   auto* popup = playarea->OpenPopup<ConfirmationPopup>(1000, 333);
//   popup->setOption(2);                      // "Do You want to lock Option C?"
//   popup->onYes = [playarea] { playarea->VerifyAnswer(); };
#pragma once

#include <string_view>

#include "engine/label.h"
#include "popups/Popup.h"

class ConfirmationPopup : public YesNoPopup<ConfirmationPopup> {
 public:
  static constexpr std::string_view kClassName = "ConfirmationPopup";

  ~ConfirmationPopup() override = default;

  // The creation hook.
  bool init();

  // Shows the letter of option 0 to 3 (A to D); any other value leaves the text as it is.
  void setOption(int option);

  hz::Label* questionLabel = nullptr;

 protected:
  bool onTouchBegan(hz::Touch& touch) override;
};
