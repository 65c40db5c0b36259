#include "popups/LifeLineConfirmationPopup.h"

#include "core/GameState.h"
#include "play/Playarea.h"

using namespace hz::act;

bool LifeLineConfirmationPopup::init() {
  bgDim = addSprite(this, "Shape_BG_Black.png", "bgDim", {512, 384});
  panel = addSprite(this, "CommonPopup.png", "panel", {512, 384});

  hz::Sprite* text = hz::Sprite::create("LifeLineText.png");
  text->setPosition(512, 455);
  addChild(text);

  yesButton = addSprite(this, "PopupYes.png", "yesButton", {395, 296});

  noButton = addSprite(this, "Popup_No.png", "noButton", {655, 296});

  return attachListeners();
}

bool LifeLineConfirmationPopup::onTouchBegan(hz::Touch&) {
  const bool yes = hit(yesButton);
  if (!yes && !hit(noButton)) return true;

  IsGamePause = false;
  hz::engine().resume();
  TapSound();
  TapEffect(yes ? yesButton : noButton);
  DisabledKeyBack();
  DisabledTouch();

  if (yes) {
    // The lifeline is applied only after the delay, while the popup is still a child of the screen.
    runAction(sequence(delay(0.2), call([this] {
                         if (auto* screen = dynamic_cast<Playarea*>(parent())) screen->LifeLineCallBack();
                         removeFromParent(true);
                       })));
  } else {
    if (auto* screen = dynamic_cast<Playarea*>(parent())) screen->ShowTimer();
    runAction(sequence(delay(0.3), removeSelf()));
  }
  return true;
}
