#include "engine/input.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/node.h"

namespace hz {
namespace {

// Walks the tree under `n` in drawing order and notes the place of each of `nodes` (sorted) met in it;
// stops once every one is placed.
void placeInDrawingOrder(const Node& n, const std::vector<const Node*>& nodes, std::vector<int>& place, int& next,
                         std::size_t& placed) {
  const auto it = std::lower_bound(nodes.begin(), nodes.end(), &n);
  if (it != nodes.end() && *it == &n) {
    place[static_cast<std::size_t>(it - nodes.begin())] = next;
    ++placed;
  }
  ++next;
  for (std::size_t i = 0; i < n.childCount() && placed < nodes.size(); ++i) {
    placeInDrawingOrder(*n.child(i), nodes, place, next, placed);
  }
}

}  // namespace

std::shared_ptr<TouchListener> EventDispatcher::addTouchListener(Node* node) {
  auto l = std::make_shared<TouchListener>();
  l->node_ = node;
  l->order_ = ++nextOrder_;
  touch_.push_back(l);
  engine_.controls().changed();
  return l;
}

std::shared_ptr<KeyListener> EventDispatcher::addKeyListener(Node* node) {
  auto l = std::make_shared<KeyListener>();
  l->node_ = node;
  l->order_ = ++nextOrder_;
  keys_.push_back(l);
  engine_.controls().changed();
  return l;
}

void EventDispatcher::remove(const std::shared_ptr<Listener>& listener) {
  if (!listener) return;
  listener->node_ = nullptr;
  std::erase_if(touch_, [&](const auto& l) { return l.get() == listener.get(); });
  std::erase_if(keys_, [&](const auto& l) { return l.get() == listener.get(); });
  engine_.controls().changed();
}

void EventDispatcher::removeListenersFor(const Node* node) {
  auto drop = [&](auto& list) {
    return std::erase_if(list, [&](const auto& l) {
      if (l->node_ != node) return false;
      l->node_ = nullptr;
      return true;
    });
  };
  if (drop(touch_) + drop(keys_) > 0) engine_.controls().changed();
}

void Listener::setEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  if (node_) node_->engine().controls().changed();
}

void EventDispatcher::setEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  engine_.controls().changed();
}

bool EventDispatcher::accepting() const { return enabled_ && !engine_.transition() && engine_.runningScene(); }

// Listeners of running nodes, top of the drawing first; for one node, the later listener first.
template <class L>
std::vector<std::shared_ptr<L>> EventDispatcher::ordered(const std::vector<std::shared_ptr<L>>& all) const {
  // The listeners' nodes' places in the drawing of the running scene (a node outside it has none).
  std::vector<const Node*> nodes;
  for (const auto& l : all) {
    if (l->node_ && l->node_->running()) nodes.push_back(l->node_);
  }
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  std::vector<int> place(nodes.size(), -1);
  int next = 0;
  std::size_t placed = 0;
  if (engine_.runningScene()) placeInDrawingOrder(*engine_.runningScene(), nodes, place, next, placed);
  std::vector<std::pair<std::pair<int, std::uint64_t>, std::shared_ptr<L>>> keyed;
  for (const auto& l : all) {
    if (!l->node_ || !l->node_->running()) continue;
    const int at = place[static_cast<std::size_t>(std::lower_bound(nodes.begin(), nodes.end(), l->node_) - nodes.begin())];
    if (at < 0) continue;
    keyed.push_back({{at, l->order_}, l});
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::shared_ptr<L>> out;
  out.reserve(keyed.size());
  for (auto& k : keyed) out.push_back(std::move(k.second));
  return out;
}

std::vector<std::shared_ptr<TouchListener>> EventDispatcher::touchOrder() const { return ordered(touch_); }

std::shared_ptr<const TouchListener> EventDispatcher::coveringListener(const Node* node) const {
  return coveringListener(touchOrder(), node);
}

std::shared_ptr<const TouchListener> EventDispatcher::coveringListener(
    const std::vector<std::shared_ptr<TouchListener>>& order, const Node* node) {
  for (const auto& l : order) {
    for (const Node* n = node; n; n = n->parent()) {
      if (l->node_ == n) return nullptr;  // the node's own listeners are asked first
    }
    if (l->enabled() && l->swallow && l->onBegan) return l;
  }
  return nullptr;
}

void EventDispatcher::touchBegan(int id, Vec2 at) {
  if (!accepting()) return;
  engine_.controls().changed();  // game code runs
  Active& a = active_[id];
  a.touch = Touch{id, at, at, at};
  a.claimed.clear();
  for (const auto& l : ordered(touch_)) {
    // A handler may have removed or switched off a listener further down: check each one afresh.
    if (!l->registered() || !l->enabled() || !l->node()->running() || !l->onBegan) continue;
    Touch t = a.touch;
    if (l->onBegan(t)) {
      // The handler may have ended this touch's record (it cannot, but stay safe on re-entry).
      auto it = active_.find(id);
      if (it == active_.end()) return;
      it->second.claimed.push_back(l);
      if (l->swallow) break;
    }
  }
  auto it = active_.find(id);
  if (it != active_.end() && it->second.claimed.empty()) active_.erase(it);
}

void EventDispatcher::touchMoved(int id, Vec2 at) {
  if (!accepting()) return;
  auto it = active_.find(id);
  if (it == active_.end()) return;
  it->second.touch.previous = it->second.touch.location;
  it->second.touch.location = at;
  engine_.controls().changed();
  const Touch snapshot = it->second.touch;
  const auto claimed = it->second.claimed;
  for (const auto& w : claimed) {
    auto l = w.lock();
    if (!l || !l->registered() || !l->enabled() || !l->onMoved) continue;
    Touch t = snapshot;
    l->onMoved(t);
  }
}

void EventDispatcher::touchEnded(int id, Vec2 at) { finishTouch(id, at, false); }
void EventDispatcher::touchCancelled(int id, Vec2 at) { finishTouch(id, at, true); }

void EventDispatcher::finishTouch(int id, Vec2 at, bool cancelled) {
  auto it = active_.find(id);
  if (it == active_.end()) return;
  Active a = std::move(it->second);
  active_.erase(it);
  if (!accepting()) return;
  engine_.controls().changed();
  a.touch.previous = a.touch.location;
  a.touch.location = at;
  for (const auto& w : a.claimed) {
    auto l = w.lock();
    if (!l || !l->registered() || !l->enabled()) continue;
    auto& fn = cancelled ? l->onCancelled : l->onEnded;
    if (!fn) continue;
    Touch t = a.touch;
    fn(t);
  }
}

void EventDispatcher::key(int code, bool pressed) {
  if (!accepting()) return;
  engine_.controls().changed();
  for (const auto& l : ordered(keys_)) {
    if (!l->registered() || !l->enabled() || !l->node()->running()) continue;
    auto& fn = pressed ? l->onPressed : l->onReleased;
    if (fn) fn(code);
  }
}

}  // namespace hz
