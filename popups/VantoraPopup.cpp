#include "popups/VantoraPopup.h"

#include "core/GameState.h"

bool VantoraPopup::init() {
  addFrame();

  messageLabel = hz::Label::createWithTTF("Congratulation!\n You won 7 crore Rupees!", "Cricket.ttf", 40, {},
                                          hz::HAlign::Center, hz::VAlign::Top);
  messageLabel->setName("messageLabel");
  messageLabel->setColor({255, 255, 255});
  messageLabel->setPosition(286, 262);
  panel->addChild(messageLabel);

  retryButton = addSprite(this, "Retry.png", "retryButton", {650, 300});

  homeButton = addSprite(this, "Home.png", "homeButton", {380, 300});

  return attachListeners();
}

bool VantoraPopup::onTouchBegan(hz::Touch&) {
  if (hit(homeButton)) {
    // The menu resets the game when it is made.
    leaveFor(homeButton, 0.5, handed().menuScene);
  }
  // Tested on every touch, whatever the home test gave.
  if (hit(retryButton)) {
    // The retry sounds twice: once before its pulse and once with it.
    TapSound();
    newGameReset();
    leaveFor(retryButton, 0.5, handed().newGameScene);
  }
  return true;
}

void VantoraPopup::onBackKey() {
  DisabledTouch();
  DisabledKeyBack();
}
