// The skeleton every screen and popup layer of the game is built on: a factory and createScene, a
// creation hook that builds the children and then registers the touch and key listeners, touch
// handlers that first store the touch in the layer's own space, the back key, the six members for tap
// feedback and listener switches, and the way off to another scene by a button (leaveWithAd). The
// popups build on it through popups/Popup.h.
//
//   class MainScreen : public GameLayer<MainScreen> {
//    public:
//     static constexpr std::string_view kClassName = "MainScreen";
//     MainScreen() : GameLayer(kScreenStyle) {}
//     bool init() { ...children...; return attachListeners(); }   // the creation hook
//     bool onTouchBegan(hz::Touch&) override { ...hit tests on touchPoint...; return true; }
//   };
//   engine.replaceScene(MainScreen::createScene(), 1.0);     // createScene: the layer in a new scene
//
// Members the pattern gives each class: touchListener, keyListener, touchPoint.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/QVXHelper.h"
#include "engine/action.h"
#include "engine/controls.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/sprite.h"
#include "ui/Helpers.h"
#include "ui/Words.h"

// How a class departs from the skeleton.
struct LayerStyle {
  bool swallowTouches = false;      // popups swallow
  bool keyListener = true;          // the splash screen has none
  bool switchDispatchOn = true;     // every class but the splash screen
  bool logTouchEnd = true;          // "Vec2(%.0f,%.0f)" on every touch end
  bool holdTouchListener = true;    // the splash screen keeps its listener in no member
  const char* buttonSound = "TapSound.mp3";  // null: none
};

inline constexpr LayerStyle kScreenStyle{};
inline constexpr LayerStyle kPopupStyle{true, true, true, true, true, "ButtonSound.mp3"};

// What every screen and popup layer answers whatever its class, for code that holds one as a node.
class GameLayerBase : public hz::Layer {
 public:
  explicit GameLayerBase(LayerStyle style) : style_(style) {}

  // Popups, and only popups, swallow touches.
  bool isPopup() const { return style_.swallowTouches; }
  // Whether the touch listener is on. A popup switches it off with its first button response, as it
  // starts to leave, and never on again.
  bool listening() const { return touchListener && touchListener->enabled(); }
  bool listeningForKeys() const { return keyListener && keyListener->enabled(); }

  // What the layer shows a player to tap, for the keys and assistive technology (engine/controls.h):
  // its group, and a screen's popups after it. Nothing for a layer with no controls.
  virtual void describeControls(std::vector<hz::ControlGroup>&) const {}

  // A control for a sprite button, named by the words of its picture.
  static hz::Control button(const hz::Sprite* sprite, std::string id, bool picks, std::string key = {}) {
    hz::Control c;
    c.id = std::move(id);
    c.node = sprite;
    if (sprite) c.name = std::string(pictureWords(sprite->picture()));
    c.key = std::move(key);
    c.picks = picks;
    return c;
  }

 protected:
  std::shared_ptr<hz::TouchListener> touchListener;
  std::shared_ptr<hz::KeyListener> keyListener;
  hz::Vec2 touchPoint{0, 0};
  LayerStyle style_;
};

template <class T>
class GameLayer : public GameLayerBase {
 public:
  explicit GameLayer(LayerStyle style) : GameLayerBase(style) {}

  // Makes the layer and runs its creation hook; nullptr when the hook fails. A layer nobody adds is
  // released at the end of the frame.
  static T* create() {
    T* layer = hz::make<T>();
    if (!layer->init()) return nullptr;
    return layer;
  }

  // A new scene holding one new layer of the class.
  static hz::Scene* createScene() {
    hz::Scene* scene = hz::Scene::create();
    if (T* layer = create()) scene->addChild(layer);
    return scene;
  }

  std::string_view className() const override { return T::kClassName; }

  // Press pulse: down by 0.1 in 0.2 s and back in 0.1 s, unless the node already runs an action.
  void TapEffect(hz::Node* node) {
    if (!node || node->runningActions() > 0) return;
    const float sx = node->scaleX(), sy = node->scaleY();
    node->runAction(hz::act::sequence(hz::act::scaleTo(0.2, sx - 0.1f, sy - 0.1f), hz::act::scaleTo(0.1, sx, sy)));
  }
  // Nothing for a class without a button sound (the splash screen).
  void TapSound() {
    if (style_.buttonSound) playEffect(style_.buttonSound);
  }
  void EnabledTouch() { if (touchListener) touchListener->setEnabled(true); }
  void DisabledTouch() { if (touchListener) touchListener->setEnabled(false); }
  void EnabledKeyBack() { if (keyListener) keyListener->setEnabled(true); }
  void DisabledKeyBack() { if (keyListener) keyListener->setEnabled(false); }

  // The way off by a button that leaves for another scene: the host's full-screen ad, the press pulse
  // and the button sound, both listeners off, and `delayS` seconds later (after `first`, when given)
  // a 1-second fade to the scene `next` makes.
  void leaveWithAd(hz::Node* button, double delayS, hz::Scene* (*next)(), std::function<void()> first = {}) {
    QVXHelper::ADMOB::showAdmobFullScreenAd();
    TapEffect(button);
    TapSound();
    DisabledKeyBack();
    DisabledTouch();
    runAction(hz::act::sequence(hz::act::delay(delayS), hz::act::call([next, first] {
                                  if (first) first();
                                  hz::engine().replaceScene(next(), 1.0);
                                })));
  }

 protected:
  // The common end of every creation hook: dispatch on, touch listener (swallowing for popups), key
  // listener. Always succeeds.
  bool attachListeners() {
    hz::Engine& e = hz::engine();
    if (style_.switchDispatchOn) e.events().setEnabled(true);
    auto touch = e.events().addTouchListener(this);
    touch->onBegan = [this](hz::Touch& t) {
      storeTouch(t);
      return onTouchBegan(t);
    };
    touch->onMoved = [this](hz::Touch& t) {
      storeTouch(t);
      onTouchMoved(t);
    };
    touch->onEnded = [this](hz::Touch& t) {
      storeTouch(t);
      if (style_.logTouchEnd) hz::log("Vec2(%.0f,%.0f)", touchPoint.x, touchPoint.y);
      onTouchEnded(t);
    };
    if (style_.swallowTouches) touch->swallow = true;
    if (style_.holdTouchListener) touchListener = touch;
    if (style_.keyListener) {
      keyListener = e.events().addKeyListener(this);
      keyListener->onPressed = [this](int code) { onKeyPressed(code); };
      keyListener->onReleased = [this](int code) { onKeyReleased(code); };
    }
    return true;
  }

  virtual bool onTouchBegan(hz::Touch&) { return true; }
  virtual void onTouchMoved(hz::Touch&) {}
  virtual void onTouchEnded(hz::Touch&) {}
  virtual void onKeyPressed(int) {}
  virtual void onKeyReleased(int code) {
    if (code == hz::kKeyBack) onBackKey();
  }
  virtual void onBackKey() {}

  // Whether touchPoint (in this layer's space) lies in the node's bounding box, the node's box taken in
  // its parent's space and the point converted there first.
  bool hit(const hz::Node* node) const { return hitAt(node, touchPoint); }
  // The same test for any point of this layer's space.
  bool hitAt(const hz::Node* node, hz::Vec2 point) const {
    if (!node) return false;
    const hz::Node* parent = node->parent();
    const hz::Vec2 p = parent && parent != this ? parent->convertToNodeSpace(convertToWorldSpace(point)) : point;
    return node->boundingBox().contains(p);
  }

  // A named sprite placed in the parent; the popup frame is two of these at the centre, bgDim and panel.
  static hz::Sprite* addSprite(hz::Node* parent, std::string_view picture, std::string name, hz::Vec2 at,
                               int z = 0) {
    hz::Sprite* s = hz::Sprite::create(picture);
    s->setName(std::move(name));
    s->setPosition(at);
    parent->addChild(s, z);
    return s;
  }

 private:
  void storeTouch(const hz::Touch& t) { touchPoint = convertToNodeSpace(t.location); }
};
