#include "popups/TimeOver.h"

bool TimeOver::init() {
  addFrame();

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

  leaveFor(homeButton, 0.5, handed().menuScene);
  return true;
}
