#include "popups/LifeLineConfirmationPopup.h"

#include "core/GameState.h"
#include "play/Playarea.h"

using namespace hz::act;

bool LifeLineConfirmationPopup::init() {
  bgDim = addFrameSprite(this, "Shape_BG_Black.png", "bgDim");
  panel = addFrameSprite(this, "CommonPopup.png", "panel");

  hz::Sprite* text = hz::Sprite::create("LifeLineText.png");
  text->setPosition(512, 455);
  addChild(text);

  yesButton = hz::Sprite::create("PopupYes.png");
  yesButton->setName("yesButton");
  yesButton->setPosition(395, 296);
  addChild(yesButton);

  noButton = hz::Sprite::create("Popup_No.png");
  noButton->setName("noButton");
  noButton->setPosition(655, 296);
  addChild(noButton);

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
