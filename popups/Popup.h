// What the seven popups build alike on the layer skeleton: the frame (the dimmed backdrop `bgDim` and
// the panel `panel`, both at the centre), the prize box of the two verdicts, and for the two
// confirmations the Yes/No pair and its response.
//
//   class PausePopup : public Popup<PausePopup> {
//     bool init() { addFrame(); ...; return attachListeners(); }
//   };
//   class ConfirmationPopup : public YesNoPopup<ConfirmationPopup> {
//     bool init() { addFrame(); ...heading...; addYesNo(); return attachListeners(); }
//     bool onTouchBegan(hz::Touch&) override { answer(&Playarea::VerifyAnswer); return true; }
//   };
#pragma once

#include <cstdint>

#include "core/GameState.h"
#include "engine/action.h"
#include "engine/engine.h"
#include "engine/label.h"
#include "engine/sprite.h"
#include "ui/GameLayer.h"

template <class T>
class Popup : public GameLayer<T> {
 public:
  Popup() : GameLayer<T>(kPopupStyle) {}

  hz::Sprite* bgDim = nullptr;
  hz::Sprite* panel = nullptr;

 protected:
  // The backdrop (at `dimOpacity`) and the panel over it, the first children of every popup.
  void addFrame(std::uint8_t dimOpacity = 255) {
    bgDim = this->addSprite(this, "Shape_BG_Black.png", "bgDim", {512, 384});
    if (dimOpacity != 255) bgDim->setOpacity(dimOpacity);
    panel = this->addSprite(this, "CommonPopup.png", "panel", {512, 384});
  }

  // The prize box on the panel with its amount, "0" until it is set, in white at `size`.
  void addPrizeBox(hz::Sprite*& box, hz::Label*& amount, float size) {
    box = this->addSprite(panel, "RupeesBox.png", "prizeBox", {290, 320});
    amount = hz::Label::createWithTTF("0", "Cricket.ttf", size);
    amount->setName("prizeLabel");
    amount->setColor({255, 255, 255});
    amount->setPosition(155, 39);
    box->addChild(amount);
  }
};

template <class T>
class YesNoPopup : public Popup<T> {
 public:
  hz::Sprite* yesButton = nullptr;
  hz::Sprite* noButton = nullptr;

 protected:
  void addYesNo() {
    yesButton = this->addSprite(this, "PopupYes.png", "yesButton", {395, 296});
    noButton = this->addSprite(this, "Popup_No.png", "noButton", {655, 296});
  }

  // The touch on Yes or No (any other is ignored): the game resumes, the button sounds and pulses,
  // both listeners go off. After Yes, 0.2 s later, `onYes` of the parent screen runs while the popup
  // is still its child, and the popup leaves; after No, `onNo` (when given) runs at once and the
  // popup leaves 0.3 s later.
  template <class Screen>
  void answer(void (Screen::*onYes)(), void (Screen::*onNo)() = nullptr) {
    using namespace hz::act;
    const bool yes = this->hit(yesButton);
    if (!yes && !this->hit(noButton)) return;
    IsGamePause = false;
    hz::engine().resume();
    this->TapSound();
    this->TapEffect(yes ? yesButton : noButton);
    this->DisabledKeyBack();
    this->DisabledTouch();
    if (yes) {
      this->runAction(sequence(delay(0.2), call([this, onYes] {
                                 if (auto* screen = dynamic_cast<Screen*>(this->parent())) (screen->*onYes)();
                                 this->removeFromParent(true);
                               })));
      return;
    }
    if (auto* screen = dynamic_cast<Screen*>(this->parent()); screen && onNo) (screen->*onNo)();
    this->runAction(sequence(delay(0.3), removeSelf()));
  }
};
