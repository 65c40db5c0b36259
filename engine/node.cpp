/*
 * Keeps the scene tree: who owns each node, in what order children are drawn, how transforms,
 * opacity and colour combine along the parent chain, and when a subtree starts or stops running.
 * Ownership moves between a parent's child list and the engine, so a node taken out of the tree is
 * handed over and not destroyed on the spot. Sorting is lazy: changes only mark the list as
 * unsorted, and the next reader that needs the order sorts it. Actions, timers and listeners live
 * in the engine, keyed by the node.
 */
#include "engine/node.h"

#include <algorithm>
#include <cstdlib>

#include "engine/action.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace hz {

Node* adoptOrphan(std::unique_ptr<Node> node) {
  Node* raw = node.get();
  raw->engine().adopt(std::move(node));
  return raw;
}

Node::Node() : engine_(&Engine::current()) {}

Node::~Node() {
  // Children go first, so each one unregisters itself while this node still exists.
  children_.clear();
  engine_->forget(this);
}

Node* Node::create() { return make<Node>(); }

void Node::changed() { engine_->controls().changed(); }
void Node::moved() { engine_->controls().moved(*this); }

void Node::sortChildren() const {
  if (childrenSorted_) return;
  // Equal z falls back to arrival_, so the order of addition survives later z changes. Children
  // with (z, arrival) of (2, 5), (0, 6), (2, 7) end up as 6, 5, 7.
  std::stable_sort(children_.begin(), children_.end(), [](const auto& a, const auto& b) {
    return a->z_ != b->z_ ? a->z_ < b->z_ : a->arrival_ < b->arrival_;
  });
  childrenSorted_ = true;
}

Node* Node::addChild(Node* child, int z, std::optional<int> tag) {
  if (!child) return nullptr;
  if (child == this || child->parent_) {
    log("addChild refused: node \"%s\" already has a parent", child->name_.c_str());
    return nullptr;
  }
  // Ownership is claimed before any field is written, so a refused child keeps its z, tag and
  // parent link as they were.
  std::unique_ptr<Node> owned = engine_->claim(child);
  if (!owned) {
    log("addChild refused: node \"%s\" is not owned by the engine", child->name_.c_str());
    return nullptr;
  }
  child->parent_ = this;
  child->z_ = z;
  if (tag) child->tag_ = tag;
  child->arrival_ = engine_->nextArrival();
  children_.push_back(std::move(owned));
  childrenSorted_ = false;
  changed();
  // This comes last so that the child's onEnter already sees its parent, z and tag. Under a parent
  // that is not running, the child waits until enterTree reaches it from above.
  if (running_) child->enterTree();
  return child;
}

// Erasing keeps the remaining children in order, so childrenSorted_ needs no reset.
std::unique_ptr<Node> Node::detach(Node* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  std::unique_ptr<Node> owned = std::move(*it);
  children_.erase(it);
  owned->parent_ = nullptr;
  changed();
  return owned;
}

// The exit and cleanup steps run while the child is still linked, so onExit can reach its parent.
// If onExit already removed the child, detach returns null and nothing is adopted twice.
void Node::removeChild(Node* child, bool cleanup) {
  if (!child || child->parent_ != this) return;
  if (child->running_) child->exitTree();
  if (cleanup) child->cleanupTree();
  std::unique_ptr<Node> owned = detach(child);
  if (owned) engine_->adopt(std::move(owned));
}

void Node::removeChildByTag(int tag, bool cleanup) {
  if (Node* c = childByTag(tag)) removeChild(c, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
  while (!children_.empty()) removeChild(children_.back().get(), cleanup);
}

void Node::removeFromParent(bool cleanup) {
  if (parent_) parent_->removeChild(this, cleanup);
}

// Searches direct children only. With duplicate tags the first in drawing order wins, and an
// untagged child matches no number.
Node* Node::childByTag(int tag) const {
  sortChildren();
  for (const auto& c : children_) {
    if (c->tag_ == tag) return c.get();
  }
  return nullptr;
}

std::vector<Node*> Node::children() const {
  sortChildren();
  std::vector<Node*> out;
  out.reserve(children_.size());
  for (const auto& c : children_) out.push_back(c.get());
  return out;
}

void Node::setZ(int z) {
  if (z == z_) return;
  z_ = z;
  if (parent_) parent_->childrenSorted_ = false;
  changed();
}

float Node::displayedOpacity() const {
  float o = opacity_ / 255.0f;
  for (const Node* p = parent_; p; p = p->parent_) o *= p->opacity_ / 255.0f;
  return o;
}

Color3 Node::displayedColor() const {
  float r = color_.r, g = color_.g, b = color_.b;
  for (const Node* p = parent_; p; p = p->parent_) {
    r = r * p->color_.r / 255.0f;
    g = g * p->color_.g / 255.0f;
    b = b * p->color_.b / 255.0f;
  }
  // Channels stay in float up the chain and are rounded once here: 200 under a parent's 128 gives
  // 100.39, so 100.
  return {static_cast<std::uint8_t>(r + 0.5f), static_cast<std::uint8_t>(g + 0.5f),
          static_cast<std::uint8_t>(b + 0.5f)};
}

bool Node::visibleInTree() const {
  for (const Node* n = this; n; n = n->parent_) {
    if (!n->visible_) return false;
  }
  return true;
}

Affine Node::nodeToParent() const {
  const Vec2 a{anchor_.x * contentSize_.width, anchor_.y * contentSize_.height};
  const Vec2 at = ignoreAnchorForPosition_ ? position_ + a : position_;
  // The rightmost factor applies first: anchor to the origin, scale, then move into place. For a
  // 100x50 box with anchor 0.5, 0.5, scale 2 and position (200, 100), the bottom-left corner goes
  // to (-50, -25), (-100, -50), then (100, 50).
  return Affine::translate(at) * Affine::scale(scaleX_, scaleY_) * Affine::translate({-a.x, -a.y});
}

Affine Node::nodeToWorld() const {
  Affine m = nodeToParent();
  for (const Node* p = parent_; p; p = p->parent_) m = p->nodeToParent() * m;
  return m;
}

Action* Node::runAction(std::unique_ptr<Action> action) {
  if (!action) return nullptr;
  return engine_->addAction(this, std::move(action));
}

void Node::stopAllActions() { engine_->stopActions(this); }
void Node::stopAction(Action* action) { engine_->stopAction(this, action); }
int Node::runningActions() const { return engine_->actionCount(this); }

void Node::schedule(std::string key, std::function<void()> fn, double interval) {
  engine_->addTimer(this, std::move(key), std::move(fn), interval);
}
void Node::unschedule(std::string_view key) { engine_->removeTimer(this, key); }
void Node::unscheduleAll() { engine_->removeTimers(this); }
bool Node::isScheduled(std::string_view key) const { return engine_->hasTimer(this, key); }

void Node::draw(DrawList&, const Affine&, float, Color3) const {}

void Node::onEnter() {}
void Node::onExit() {}

void Node::enterTree() {
  // Set before onEnter so that a child added inside the handler enters at once through addChild;
  // the running_ test in the loop then keeps it from entering twice. The parent_ test skips
  // children that a handler has moved away.
  running_ = true;
  onEnter();
  sortChildren();
  // A handler in onEnter may change the children; walk a copy.
  for (Node* c : children()) {
    if (c->parent_ == this && !c->running_) c->enterTree();
  }
}

void Node::exitTree() {
  // The reverse of entering: children leave before their parent, and onExit runs with running_
  // already false and the listeners gone.
  for (Node* c : children()) {
    if (c->running_) c->exitTree();
  }
  running_ = false;
  engine_->events().removeListenersFor(this);
  onExit();
}

void Node::cleanupTree() {
  engine_->stopActions(this);
  engine_->removeTimers(this);
  for (const auto& c : children_) c->cleanupTree();
}

Layer::Layer() {
  // At position {0, 0}, a 100-wide layer spans 0 to 100 at scale 1 and -50 to 150 at scale 2.
  setIgnoreAnchorForPosition(true);
  setAnchor({0.5f, 0.5f});
  setContentSize(engine().designSize());
}

Layer* Layer::create() { return make<Layer>(); }

Scene::Scene() {
  setIgnoreAnchorForPosition(true);
  setAnchor({0.5f, 0.5f});
  setContentSize(engine().designSize());
}

Scene* Scene::create() { return make<Scene>(); }

}  // namespace hz
