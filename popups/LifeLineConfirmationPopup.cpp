#include "popups/LifeLineConfirmationPopup.h"

bool LifeLineConfirmationPopup::init() {
  addFrame();

  hz::Sprite* text = hz::Sprite::create("LifeLineText.png");
  text->setPosition(512, 455);
  addChild(text);

  addYesNo();

  return attachListeners();
}

bool LifeLineConfirmationPopup::onTouchBegan(hz::Touch&) {
  // The lifeline is applied only after the delay, while the popup is still a child of the screen; No
  // restarts the countdown at once.
  answer();
  return true;
}
