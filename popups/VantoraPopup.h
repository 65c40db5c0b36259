// Closes a won game: "Congratulation!\n You won 7 crore Rupees!" with home and retry. Each asks the
// host for a full-screen ad; 0.5 s later home fades to the main menu and retry, after resetting the
// game, to a new play screen. The back key switches the popup's input off (the play screen beneath
// leaves for the menu).
//
//   playarea->OpenPopup<VantoraPopup>(100, 2373);   // home and retry lead to the seat's scenes
#pragma once

#include <string_view>

#include "engine/label.h"
#include "popups/Popup.h"

class VantoraPopup : public Popup<VantoraPopup> {
 public:
  static constexpr std::string_view kClassName = "VantoraPopup";

  ~VantoraPopup() override = default;

  // The creation hook.
  bool init();

  hz::Sprite* retryButton = nullptr;
  hz::Sprite* homeButton = nullptr;
  hz::Label* messageLabel = nullptr;

 protected:
  bool onTouchBegan(hz::Touch& touch) override;
  void onBackKey() override;
};
