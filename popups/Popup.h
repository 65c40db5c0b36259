// What the seven popups build alike on the layer skeleton: the frame (the dimmed backdrop `bgDim` and
// the panel `panel`, both at the centre), the prize box of the two verdicts, for the two
// confirmations the Yes/No pair and its response, and the seam by which a popup meets the screen that
// opened it.
//
// The seam: the play screen opens every popup through one call (Playarea::OpenPopup), which reads the
// class's kPause — whether the popup holds the game while it shows — pauses accordingly and seats the
// popup with a PopupSeat. Everything the popup decides reaches the screen through what it was handed
// there: the seat's `leave`, made once by the button response that hands the game back, the scene
// factories of the popups that end the game, and the class's own call-backs (onYes, onNext, …). A
// popup includes nothing of the screen.
//
//   class PausePopup : public Popup<PausePopup> {
//     static constexpr PopupPause kPause = PopupPause::GameAndEffects;
//     std::function<void()> onContinue;                 // handed by the screen that opens it
//     bool init() { addFrame(); ...; return attachListeners(); }
//   };
//   class ConfirmationPopup : public YesNoPopup<ConfirmationPopup> {
//     bool init() { addFrame(); ...heading...; addYesNo(); return attachListeners(); }
//     bool onTouchBegan(hz::Touch&) override { answer(); return true; }
//   };
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/action.h"
#include "engine/engine.h"
#include "engine/label.h"
#include "engine/sprite.h"
#include "ui/GameLayer.h"

// Whether a popup holds the game while it shows: not at all, with the whole-game pause (the
// confirmations), or with the sound effects paused as well (the pause popup).
enum class PopupPause { None, Game, GameAndEffects };

// What the screen hands a popup it opens.
struct PopupSeat {
  // Hands the game back: made once, by the button response of a popup that holds the game.
  std::function<void()> leave;
  // The popup has left the screen (removed, or gone with its scene).
  std::function<void()> gone;
  // The scenes the game-ending popups lead to: the main menu, and a new play screen (retry).
  hz::Scene* (*menuScene)() = nullptr;
  hz::Scene* (*newGameScene)() = nullptr;
};

template <class T>
class Popup : public GameLayer<T> {
 public:
  // Popups that end or follow a question do not hold the game; a class that does says so.
  static constexpr PopupPause kPause = PopupPause::None;

  Popup() : GameLayer<T>(kPopupStyle) {}

  // By the screen that opens the popup.
  void seat(PopupSeat s) { seat_ = std::move(s); }

  hz::Sprite* bgDim = nullptr;
  hz::Sprite* panel = nullptr;

  // A dialog: its texts are its heading pictures' words, then its labels' texts (a prize as
  // "Prize: …"); its controls the children named …Button, which take taps while it listens. Yes and
  // No are tapped by the keys Y and N.
  void describeControls(std::vector<hz::ControlGroup>& out) const override {
    hz::ControlGroup& g = out.emplace_back();
    g.layer = this;
    g.dialog = true;
    for (const hz::Node* c : this->children()) {
      const auto* sprite = dynamic_cast<const hz::Sprite*>(c);
      if (!sprite || c->name().ends_with("Button")) continue;
      if (const std::string_view words = pictureWords(sprite->picture()); !words.empty()) g.texts.emplace_back(words);
    }
    addLabelTexts(*this, g.texts);
    for (const hz::Node* c : this->children()) {
      if (!c->name().ends_with("Button")) continue;
      const std::string key = c->name() == "yesButton" ? "Y" : (c->name() == "noButton" ? "N" : "");
      g.controls.push_back(this->button(dynamic_cast<const hz::Sprite*>(c), std::string(T::kClassName) + "/" + c->name(),
                                        this->listening(), key));
    }
  }

 protected:
  // The button response hands the game back to the screen (once; a popup seated by no screen has
  // nothing to hand back).
  void leave() {
    if (auto f = std::exchange(seat_.leave, nullptr)) f();
  }
  // The way off to another scene by a button, to the scene the screen handed for it.
  void leaveFor(hz::Node* button, double delayS, hz::Scene* (*next)()) {
    if (!next) {
      hz::log("%s: no scene to leave for", std::string(T::kClassName).c_str());
      return;
    }
    this->leaveWithAd(button, delayS, next);
  }
  const PopupSeat& handed() const { return seat_; }

  void onExit() override {
    GameLayer<T>::onExit();
    if (auto f = std::exchange(seat_.gone, nullptr)) f();
  }

  // The backdrop (at `dimOpacity`) and the panel over it, the first children of every popup.
  void addFrame(std::uint8_t dimOpacity = 255) {
    bgDim = this->addSprite(this, "Shape_BG_Black.png", "bgDim", {512, 384});
    if (dimOpacity != 255) bgDim->setOpacity(dimOpacity);
    panel = this->addSprite(this, "CommonPopup.png", "panel", {512, 384});
  }

  static void addLabelTexts(const hz::Node& node, std::vector<std::string>& texts) {
    for (const hz::Node* c : node.children()) {
      if (const auto* label = dynamic_cast<const hz::Label*>(c); label && label->visible()) {
        texts.push_back(c->name() == "prizeLabel" ? prizeWords(label->string()) : label->string());
      }
      addLabelTexts(*c, texts);
    }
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

 private:
  PopupSeat seat_;
};

template <class T>
class YesNoPopup : public Popup<T> {
 public:
  static constexpr PopupPause kPause = PopupPause::Game;

  hz::Sprite* yesButton = nullptr;
  hz::Sprite* noButton = nullptr;
  // Handed by the screen that opens the popup: what Yes leads to, 0.2 s after the tap while the popup
  // is still the screen's child, and what No leads to, at once.
  std::function<void()> onYes;
  std::function<void()> onNo;

 protected:
  void addYesNo() {
    yesButton = this->addSprite(this, "PopupYes.png", "yesButton", {395, 296});
    noButton = this->addSprite(this, "Popup_No.png", "noButton", {655, 296});
  }

  // The touch on Yes or No (any other is ignored): the game is handed back, the button sounds and
  // pulses, both listeners go off. After Yes, 0.2 s later, onYes runs and the popup leaves; after No,
  // onNo (when given) runs at once and the popup leaves 0.3 s later.
  void answer() {
    using namespace hz::act;
    const bool yes = this->hit(yesButton);
    if (!yes && !this->hit(noButton)) return;
    this->leave();
    this->TapSound();
    this->TapEffect(yes ? yesButton : noButton);
    this->DisabledKeyBack();
    this->DisabledTouch();
    if (yes) {
      this->runAction(sequence(delay(0.2), call([this] {
                                 if (onYes) onYes();
                                 this->removeFromParent(true);
                               })));
      return;
    }
    if (onNo) onNo();
    this->runAction(sequence(delay(0.3), removeSelf()));
  }
};
