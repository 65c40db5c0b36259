#include "popups/ConfirmationPopup.h"

#include <string>

bool ConfirmationPopup::init() {
  addFrame();

  hz::Sprite* heading = hz::Sprite::create("AreUASureText.png");
  heading->setPosition(530, 498);
  addChild(heading);

  questionLabel = hz::Label::createWithTTF("Do You want to lock Option A?", "Cricket.ttf", 30);
  questionLabel->setName("questionLabel");
  questionLabel->setColor({255, 255, 255});
  questionLabel->setPosition(516, 415);
  addChild(questionLabel);

  addYesNo();

  return attachListeners();
}

void ConfirmationPopup::setOption(int option) {
  static const char* const kSuffix[4] = {" A?", " B?", " C?", " D?"};
  if (option < 0 || option > 3) return;
  questionLabel->setString(std::string("Do You want to lock Option") + kSuffix[option]);
}

bool ConfirmationPopup::onTouchBegan(hz::Touch&) {
  // Yes has the verdict run while the popup is still a child of the play screen; it leaves after it.
  answer();
  return true;
}
