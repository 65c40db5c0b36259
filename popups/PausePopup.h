// Shown while the player has paused the game: "GamePaused.png" and one continue button. It holds the
// game and the sound effects while it shows. Continue hands the game back, runs onContinue (the play
// screen restarts its countdown) and 0.3 s later leaves; the effects come back as it goes.
//
//   auto* popup = playarea->OpenPopup<PausePopup>(100, 7897);
//   popup->onContinue = [playarea] { playarea->ShowTimer(); };
#pragma once

#include <functional>
#include <string_view>

#include "popups/Popup.h"

class PausePopup : public Popup<PausePopup> {
 public:
  static constexpr std::string_view kClassName = "PausePopup";
  static constexpr PopupPause kPause = PopupPause::GameAndEffects;

  ~PausePopup() override = default;

  // The creation hook.
  bool init();

  hz::Sprite* continueButton = nullptr;
  // Handed by the screen that opens the popup: what continue leads to, at once.
  std::function<void()> onContinue;

 protected:
  bool onTouchBegan(hz::Touch& touch) override;
};
