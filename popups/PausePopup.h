// Shown while the player has paused the game: "GamePaused.png" and one continue button, which resumes
// the game, has the play screen restart its countdown, and 0.3 s later leaves and resumes the sound
// effects paused with the game. The popup must be a child of the play screen's layer.
//
//   auto* popup = PausePopup::create();
//   playarea->addChild(popup, 100, 7897);
#pragma once

#include <string_view>

#include "popups/Popup.h"

class PausePopup : public Popup<PausePopup> {
 public:
  static constexpr std::string_view kClassName = "PausePopup";

  ~PausePopup() override = default;

  // The creation hook.
  bool init();

  hz::Sprite* continueButton = nullptr;

 protected:
  bool onTouchBegan(hz::Touch& touch) override;
};
