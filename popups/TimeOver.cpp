#include "popups/TimeOver.h"

#include "bridge/QVXHelper.h"
#include "menus/MainScreen.h"

using namespace hz::act;

bool TimeOver::init() {
  bgDim = addFrameSprite(this, "Shape_BG_Black.png", "bgDim");
  panel = addFrameSprite(this, "CommonPopup.png", "panel");

  // The title hangs below the panel, placed in the panel's own space.
  titleLabel = hz::Label::createWithTTF("Time Over", "Cricket.ttf", 80, {}, hz::HAlign::Left, hz::VAlign::Top);
  titleLabel->setName("titleLabel");
  titleLabel->setColor({255, 255, 255});
  titleLabel->setPosition(294, 272);
  panel->addChild(titleLabel);

  homeButton = hz::Sprite::create("Home.png");
  homeButton->setName("homeButton");
  homeButton->setPosition(512, 286);
  addChild(homeButton);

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
