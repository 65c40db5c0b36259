#include "popups/TimeOver.h"

#include "bridge/QVXHelper.h"
#include "menus/MainScreen.h"

using namespace hz::act;

bool TimeOver::init() {
  bgDim = addSprite(this, "Shape_BG_Black.png", "bgDim", {512, 384});
  panel = addSprite(this, "CommonPopup.png", "panel", {512, 384});

  // The title hangs below the panel, placed in the panel's own space.
  titleLabel = hz::Label::createWithTTF("Time Over", "Cricket.ttf", 80, {}, hz::HAlign::Left, hz::VAlign::Top);
  titleLabel->setName("titleLabel");
  titleLabel->setColor({255, 255, 255});
  titleLabel->setPosition(294, 272);
  panel->addChild(titleLabel);

  homeButton = addSprite(this, "Home.png", "homeButton", {512, 286});

  return attachListeners();
}

bool TimeOver::onTouchBegan(hz::Touch&) {
  if (!hit(homeButton)) return true;

  QVXHelper::ADMOB::showAdmobFullScreenAd();
  TapEffect(homeButton);
  TapSound();
  DisabledKeyBack();
  DisabledTouch();
  runAction(sequence(delay(0.5), call([] { hz::engine().replaceScene(MainScreen::createScene(), 1.0); })));
  return true;
}
