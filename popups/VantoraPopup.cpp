#include "popups/VantoraPopup.h"

#include "bridge/QVXHelper.h"
#include "core/GameState.h"
#include "menus/MainScreen.h"
#include "play/Playarea.h"

using namespace hz::act;

bool VantoraPopup::init() {
  bgDim = addSprite(this, "Shape_BG_Black.png", "bgDim", {512, 384});
  panel = addSprite(this, "CommonPopup.png", "panel", {512, 384});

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
    QVXHelper::ADMOB::showAdmobFullScreenAd();
    TapEffect(homeButton);
    TapSound();
    DisabledKeyBack();
    DisabledTouch();
    // The menu resets the game when it is made.
    runAction(sequence(delay(0.5), call([] { hz::engine().replaceScene(MainScreen::createScene(), 1.0); })));
  }
  // Tested on every touch, whatever the home test gave.
  if (hit(retryButton)) {
    QVXHelper::ADMOB::showAdmobFullScreenAd();
    TapSound();
    TapEffect(retryButton);
    TapSound();
    newGameReset();
    DisabledKeyBack();
    DisabledTouch();
    runAction(sequence(delay(0.5), call([] { hz::engine().replaceScene(Playarea::createScene(), 1.0); })));
  }
  return true;
}

void VantoraPopup::onBackKey() {
  DisabledTouch();
  DisabledKeyBack();
}
