#include "popups/PausePopup.h"

#include "core/GameState.h"
#include "play/Playarea.h"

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

  // Listeners go off before the pulse and the sound here, and the game resumes after them.
  IsGamePause = false;
  DisabledKeyBack();
  DisabledTouch();
  TapEffect(continueButton);
  TapSound();
  hz::engine().resume();
  if (auto* screen = dynamic_cast<Playarea*>(parent())) screen->ShowTimer();
  // The paused effects come back in the same step as the removal, right after it.
  runAction(sequence(delay(0.3), call([this] {
                       removeFromParent(true);
                       hz::engine().audio().resumeAllEffects();
                     })));
  return true;
}
