#include "popups/ConfirmationPopup.h"

#include <string>

#include "core/GameState.h"
#include "play/Playarea.h"

using namespace hz::act;

bool ConfirmationPopup::init() {
  bgDim = addFrameSprite(this, "Shape_BG_Black.png", "bgDim");
  panel = addFrameSprite(this, "CommonPopup.png", "panel");

  hz::Sprite* heading = hz::Sprite::create("AreUASureText.png");
  heading->setPosition(530, 498);
  addChild(heading);

  questionLabel = hz::Label::createWithTTF("Do You want to lock Option A?", "Cricket.ttf", 30);
  questionLabel->setName("questionLabel");
  questionLabel->setColor({255, 255, 255});
  questionLabel->setPosition(516, 415);
  addChild(questionLabel);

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

void ConfirmationPopup::setOption(int option) {
  static const char* const kSuffix[4] = {" A?", " B?", " C?", " D?"};
  if (option < 0 || option > 3) return;
  questionLabel->setString(std::string("Do You want to lock Option") + kSuffix[option]);
}

void ConfirmationPopup::Respond(hz::Sprite* button) {
  IsGamePause = false;
  hz::engine().resume();
  TapSound();
  TapEffect(button);
  DisabledKeyBack();
  DisabledTouch();
}

bool ConfirmationPopup::onTouchBegan(hz::Touch&) {
  if (hit(yesButton)) {
    Respond(yesButton);
    // The verdict runs while the popup is still a child of the play screen; the popup leaves after it.
    runAction(sequence(delay(0.2), call([this] {
                         if (auto* screen = dynamic_cast<Playarea*>(parent())) screen->VerifyAnswer();
                         removeFromParent(true);
                       })));
  } else if (hit(noButton)) {
    Respond(noButton);
    runAction(sequence(delay(0.3), removeSelf()));
  }
  return true;
}
