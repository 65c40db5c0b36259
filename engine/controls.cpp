#include "engine/controls.h"

#include <algorithm>
#include <utility>

#include "engine/automation.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/node.h"

namespace hz {
namespace {
constexpr std::size_t kMaxAnnouncements = 32;
}  // namespace

const std::vector<ControlGroup>& Controls::groups() {
  if (built_ == revision_) return kept_;
  // Were the source to change something as it runs, the next call would ask it again.
  const std::uint64_t at = revision_;
  kept_.clear();
  watched_.clear();
  if (source_ && engine_.runningScene()) {
    source_(kept_);
    fill(kept_);
  }
  for (const ControlGroup& g : kept_) {
    watch(g.layer);
    for (const Control& c : g.controls) watch(c.node);
    for (const Node* n : g.reads) watch(n);
  }
  std::sort(watched_.begin(), watched_.end());
  watched_.erase(std::unique(watched_.begin(), watched_.end()), watched_.end());
  built_ = at;
  return kept_;
}

void Controls::watch(const Node* node) {
  for (const Node* n = node; n; n = n->parent()) watched_.push_back(n);
}

void Controls::moved(const Node& node) {
  if (!watched_.empty() && std::binary_search(watched_.begin(), watched_.end(), &node)) changed();
}

void Controls::fill(std::vector<ControlGroup>& out) const {
  // The listeners a touch meets are the same for every control: put in order once.
  const bool delivered = delivers();
  std::vector<std::shared_ptr<TouchListener>> order;
  if (delivered) order = engine_.events().touchOrder();
  for (ControlGroup& g : out) {
    for (Control& c : g.controls) {
      c.shown = c.present && c.node && shown(engine_, *c.node);
      c.takesTap = c.picks && c.shown && delivered && !EventDispatcher::coveringListener(order, c.node);
    }
  }
}

const Control* Controls::find(const std::vector<ControlGroup>& groups, std::string_view id) const {
  for (const ControlGroup& g : groups) {
    for (const Control& c : g.controls) {
      if (c.id == id) return &c;
    }
  }
  return nullptr;
}

bool Controls::tap(std::string_view id) {
  const Control* c = find(groups(), id);
  if (!c || !c->takesTap) return false;
  tapAt(centre(*c->node));
  return true;
}

bool Controls::shown(const Engine& engine, const Node& node) {
  for (const Node* n = &node; n; n = n->parent()) {
    if (!n->visible() || n->opacity() == 0) return false;
  }
  const Vec2 c = centre(node);
  const Size screen = engine.designSize();
  return c.x >= 0 && c.x <= screen.width && c.y >= 0 && c.y <= screen.height;
}

bool Controls::delivers() const {
  // In the background a platform delivers no touch at all.
  return !engine_.automation().inBackground() && engine_.events().accepting();
}

Vec2 Controls::centre(const Node& node) {
  const Rect b = node.worldBox();
  return {b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
}

void Controls::tapAt(Vec2 point) {
  engine_.events().touchBegan(0, point);
  engine_.events().touchEnded(0, point);
}

void Controls::announce(std::string text) {
  if (text.empty()) return;
  if (said_.size() >= kMaxAnnouncements) said_.erase(said_.begin());
  said_.push_back(std::move(text));
}

std::vector<std::string> Controls::takeAnnouncements() { return std::exchange(said_, {}); }

}  // namespace hz
