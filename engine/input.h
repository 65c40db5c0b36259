// Touch and key input, delivered to listeners registered for nodes of the running scene.
//
//   auto touch = engine.events().addTouchListener(layer);
//   touch->onBegan = [](hz::Touch& t) { return hit(t.location); };  // true claims the touch
//   touch->onEnded = [](hz::Touch& t) { ... };
//   touch->swallow = true;          // a claimed touch is hidden from every listener beneath
//   touch->setEnabled(false);       // receives nothing, swallows nothing
//   auto keys = engine.events().addKeyListener(layer);
//   keys->onReleased = [](int code) { if (code == hz::kKeyBack) ... };
//
// Order: the listener of the node drawn on top is asked first (for one node, the later listener
// first). Moved and ended go to the listeners that claimed the touch at began. Key events go to every
// enabled key listener of the running scene, top first. Listeners of a node go when it leaves the
// scene. Handlers may add or remove listeners and nodes, their own layer included.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/geometry.h"

namespace hz {

class Engine;
class Node;

inline constexpr int kKeyBack = 6;

struct Touch {
  int id = 0;
  Vec2 location;       // design coordinates, y up
  Vec2 start;          // where it began
  Vec2 previous;       // location of the event before
};

class Listener {
 public:
  virtual ~Listener() = default;
  void setEnabled(bool on);
  bool enabled() const { return enabled_; }
  Node* node() const { return node_; }
  bool registered() const { return node_ != nullptr; }

 private:
  friend class EventDispatcher;
  Node* node_ = nullptr;
  bool enabled_ = true;
  std::uint64_t order_ = 0;
};

class TouchListener : public Listener {
 public:
  std::function<bool(Touch&)> onBegan;
  std::function<void(Touch&)> onMoved;
  std::function<void(Touch&)> onEnded;
  std::function<void(Touch&)> onCancelled;
  bool swallow = false;
};

class KeyListener : public Listener {
 public:
  std::function<void(int code)> onPressed;
  std::function<void(int code)> onReleased;
};

class EventDispatcher {
 public:
  explicit EventDispatcher(Engine& engine) : engine_(engine) {}

  std::shared_ptr<TouchListener> addTouchListener(Node* node);
  std::shared_ptr<KeyListener> addKeyListener(Node* node);
  void remove(const std::shared_ptr<Listener>& listener);
  void removeListenersFor(const Node* node);

  // The whole dispatch: while off, every touch and key event is dropped.
  void setEnabled(bool on);
  bool enabled() const { return enabled_; }

  // Events in design coordinates. Dropped while dispatch is off or a scene transition runs.
  void touchBegan(int id, Vec2 at);
  void touchMoved(int id, Vec2 at);
  void touchEnded(int id, Vec2 at);
  void touchCancelled(int id, Vec2 at);
  void keyPressed(int code) { key(code, true); }
  void keyReleased(int code) { key(code, false); }

  std::size_t listenerCount() const { return touch_.size() + keys_.size(); }

  // The listener that a touch meant for `node` meets first and that would hide it from the node's own
  // listeners: switched on, swallowing, and asked before every listener of the node and its ancestors
  // (the listener of a popup over a screen, say). nullptr when there is none. A swallowing listener is
  // taken to claim every touch it is asked about, as the game's popups do.
  std::shared_ptr<const TouchListener> coveringListener(const Node* node) const;
  // The touch listeners of running nodes in the order a touch meets them (the top of the drawing
  // first), and the covering listener found in that order: for asking about many nodes at once.
  std::vector<std::shared_ptr<TouchListener>> touchOrder() const;
  static std::shared_ptr<const TouchListener> coveringListener(const std::vector<std::shared_ptr<TouchListener>>& order,
                                                               const Node* node);
  // Whether touches are delivered at all just now (dispatch on, no scene transition running).
  bool accepting() const;

 private:
  template <class L>
  std::vector<std::shared_ptr<L>> ordered(const std::vector<std::shared_ptr<L>>& all) const;
  void finishTouch(int id, Vec2 at, bool cancelled);
  void key(int code, bool pressed);

  Engine& engine_;
  bool enabled_ = true;
  std::uint64_t nextOrder_ = 0;
  std::vector<std::shared_ptr<TouchListener>> touch_;
  std::vector<std::shared_ptr<KeyListener>> keys_;
  struct Active {
    Touch touch;
    std::vector<std::weak_ptr<TouchListener>> claimed;
  };
  std::map<int, Active> active_;
};

}  // namespace hz
