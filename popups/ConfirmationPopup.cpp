#include "popups/ConfirmationPopup.h"

#include <string>

#include "core/GameState.h"
#include "play/Playarea.h"

using namespace hz::act;

bool ConfirmationPopup::init() {
  bgDim = addSprite(this, "Shape_BG_Black.png", "bgDim", {512, 384});
  panel = addSprite(this, "CommonPopup.png", "panel", {512, 384});

  hz::Sprite* heading = hz::Sprite::create("AreUASureText.png");
  heading->setPosition(530, 498);
  addChild(heading);

  questionLabel = hz::Label::createWithTTF("Do You want to lock Option A?", "Cricket.ttf", 30);
  questionLabel->setName("questionLabel");
  questionLabel->setColor({255, 255, 255});
  questionLabel->setPosition(516, 415);
  addChild(questionLabel);

  yesButton = addSprite(this, "PopupYes.png", "yesButton", {395, 296});

  noButton = addSprite(this, "Popup_No.png", "noButton", {655, 296});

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
