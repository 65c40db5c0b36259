#include "popups/PausePopup.h"


using namespace hz::act;

bool PausePopup::init() {
  addFrame();

  hz::Sprite* title = hz::Sprite::create("GamePaused.png");
  title->setPosition(512, 471);
  addChild(title);

  continueButton = addSprite(this, "Continueous.png", "continueButton", {535, 300});

  return attachListeners();
}

bool PausePopup::onTouchBegan(hz::Touch&) {
  if (!hit(continueButton)) return true;

  // Listeners go off before the pulse and the sound here, and the game is handed back after them. The
  // paused effects come back as the popup goes, 0.3 s later.
  DisabledKeyBack();
  DisabledTouch();
  TapEffect(continueButton);
  TapSound();
  leave();
  if (onContinue) onContinue();
  runAction(sequence(delay(0.3), removeSelf()));
  return true;
}
