// Scene graph nodes: position, anchor, scale, visibility, opacity and colour (cascading to children),
// z-order, tag and name, children, actions and scheduled calls.
//
//   auto* box = hz::Sprite::create("QuestionBox.png");
//   layer->addChild(box, 2, 7);                 // z 2, tag 7
//   box->setPosition({512, 500});
//   box->runAction(hz::act::sequence(hz::act::delay(1), hz::act::fadeOut(0.5)));
//   layer->schedule("Tick", [layer] { layer->tick(); }, 2.0);
//
// Ownership: a parent owns its children. A node made by a factory belongs to the engine until it is
// added somewhere; one that is never added, and one that is removed, is destroyed at the end of the
// frame, so a node may remove itself (or its own layer) from inside its own handlers.
// Children draw in z-order, equal z in order of addition, each child over its parent.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/geometry.h"

namespace hz {

class Action;
class Engine;
class JsonWriter;
struct DrawList;

class Node {
 public:
  Node();
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  static Node* create();

  // Tree. addChild returns the child; a child that already has a parent is refused with a log line.
  Node* addChild(Node* child, int z = 0, std::optional<int> tag = std::nullopt);
  void removeChild(Node* child, bool cleanup = true);
  void removeChildByTag(int tag, bool cleanup = true);
  void removeAllChildren(bool cleanup = true);
  void removeFromParent(bool cleanup = true);
  Node* childByTag(int tag) const;
  Node* parent() const { return parent_; }
  // Children in drawing order.
  std::vector<Node*> children() const;
  std::size_t childCount() const { return children_.size(); }
  // The child at `index` (below childCount()) in drawing order, without a list made.
  Node* child(std::size_t index) const {
    sortChildren();
    return children_[index].get();
  }

  Vec2 position() const { return position_; }
  void setPosition(Vec2 p) { change(position_, p); }
  void setPosition(float x, float y) { change(position_, Vec2{x, y}); }
  Vec2 anchor() const { return anchor_; }
  void setAnchor(Vec2 a) { change(anchor_, a); }
  float scaleX() const { return scaleX_; }
  float scaleY() const { return scaleY_; }
  void setScale(float s) { setScale(s, s); }
  void setScale(float sx, float sy) {
    change(scaleX_, sx);
    change(scaleY_, sy);
  }
  void setScaleX(float s) { change(scaleX_, s); }
  void setScaleY(float s) { change(scaleY_, s); }
  bool visible() const { return visible_; }
  void setVisible(bool v) { alter(visible_, v); }
  std::uint8_t opacity() const { return opacity_; }
  void setOpacity(std::uint8_t o) { change(opacity_, o); }
  Color3 color() const { return color_; }
  void setColor(Color3 c) { color_ = c; }
  int z() const { return z_; }
  void setZ(int z);
  std::optional<int> tag() const { return tag_; }
  void setTag(std::optional<int> t) { alter(tag_, t); }
  const std::string& name() const { return name_; }
  void setName(std::string n) { alter(name_, std::move(n)); }
  Size contentSize() const { return contentSize_; }
  virtual void setContentSize(Size s) { change(contentSize_, s); }

  // Opacity and colour as drawn: the product of this node's and every ancestor's.
  float displayedOpacity() const;
  Color3 displayedColor() const;
  // True when this node and all its ancestors are visible.
  bool visibleInTree() const;

  // Transforms. Node space has its origin at the bottom-left of the content box.
  Affine nodeToParent() const;
  Affine nodeToWorld() const;
  Affine worldToNode() const { return nodeToWorld().inverse(); }
  Vec2 convertToNodeSpace(Vec2 world) const { return worldToNode().apply(world); }
  Vec2 convertToWorldSpace(Vec2 local) const { return nodeToWorld().apply(local); }
  // Bounding box of the content in the parent's space, and in world (design) space.
  Rect boundingBox() const { return nodeToParent().applyRect({{0, 0}, contentSize_}); }
  Rect worldBox() const { return nodeToWorld().applyRect({{0, 0}, contentSize_}); }

  // Actions run while the node is in the running scene and the game is not paused.
  Action* runAction(std::unique_ptr<Action> action);
  void stopAllActions();
  void stopAction(Action* action);
  int runningActions() const;

  // Calls fn every interval seconds of running game time. Scheduling a key again restarts its interval.
  void schedule(std::string key, std::function<void()> fn, double interval);
  void unschedule(std::string_view key);
  void unscheduleAll();
  bool isScheduled(std::string_view key) const;

  // True while the node is part of the running scene.
  bool running() const { return running_; }
  Engine& engine() const { return *engine_; }

  // Name of the class for tools: the game's class name for its layers.
  virtual std::string_view className() const { return "Node"; }
  // Extra fields of this node for the automation protocol.
  virtual void describe(JsonWriter&) const {}
  // Appends this node's own quads (not its children's) in world space.
  virtual void draw(DrawList&, const Affine& world, float opacity, Color3 color) const;

 protected:
  virtual void onEnter();
  virtual void onExit();
  // Layers and scenes place their bottom-left corner with their position but scale about their centre.
  void setIgnoreAnchorForPosition(bool v) { change(ignoreAnchorForPosition_, v); }
  // What the engine's controls (engine/controls.h) show may have changed with this node: its tree,
  // visibility, name, text or picture.
  void changed();
  // This node's box or opacity changed, which changes what the controls show when they depend on it.
  void moved();

 private:
  friend class Engine;
  void enterTree();
  void exitTree();
  void cleanupTree();
  void sortChildren() const;
  template <class T>
  void change(T& field, const T& value) {
    if (field == value) return;
    field = value;
    moved();
  }
  // The same for what a node shows or is found by, not where it is.
  template <class T>
  void alter(T& field, T value) {
    if (field == value) return;
    field = std::move(value);
    changed();
  }
  std::unique_ptr<Node> detach(Node* child);

  Engine* engine_;
  Node* parent_ = nullptr;
  mutable std::vector<std::unique_ptr<Node>> children_;
  mutable bool childrenSorted_ = true;
  Vec2 position_;
  Vec2 anchor_;
  float scaleX_ = 1, scaleY_ = 1;
  bool visible_ = true;
  bool running_ = false;
  bool ignoreAnchorForPosition_ = false;
  std::uint8_t opacity_ = 255;
  Color3 color_;
  int z_ = 0;
  std::uint64_t arrival_ = 0;
  std::optional<int> tag_;
  std::string name_;
  Size contentSize_;
};

// Hands a new node to the engine, which owns it until it is added to a parent (or destroys it at the
// end of the frame).
Node* adoptOrphan(std::unique_ptr<Node> node);

// Makes a node of type T owned by the engine until it is added to a parent.
template <class T, class... Args>
T* make(Args&&... args) {
  auto node = std::make_unique<T>(std::forward<Args>(args)...);
  T* raw = node.get();
  adoptOrphan(std::move(node));
  return raw;
}

// A layer covers the whole design space.
class Layer : public Node {
 public:
  Layer();
  static Layer* create();
  std::string_view className() const override { return "Layer"; }
};

// The root of a screen.
class Scene : public Node {
 public:
  Scene();
  static Scene* create();
  std::string_view className() const override { return "Scene"; }
};

}  // namespace hz
