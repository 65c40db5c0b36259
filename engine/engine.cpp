#include "engine/engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "engine/action.h"
#include "engine/assets.h"
#include "engine/automation.h"
#include "engine/font.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/pictures.h"
#include "engine/settings.h"

namespace hz {
namespace {
// Atomic, as exists() may be asked on any thread.
std::atomic<Engine*> g_current{nullptr};

// The main queue other threads post to (postToMain), and the lock that keeps it alive while they do:
// an engine hands its queue over once it is built and takes it back first thing in its teardown, so a
// call is either inside the queue before the teardown starts or finds no queue at all.
std::mutex g_postMutex;
MainQueue* g_postQueue = nullptr;
}  // namespace

Engine::Engine(EngineConfig config)
    : frameSize_(config.frameSize),
      random_(std::move(config.random)),
      events_(*this),
      controls_(*this),
      keys_(*this),
      previous_(g_current.load(std::memory_order_acquire)) {
  g_current.store(this, std::memory_order_release);
  auto clock = [this] { return time(); };
  audio_ = std::make_unique<AudioFront>(std::move(config.audio), clock);
  host_ = std::make_unique<Host>(std::move(config.host), clock);
  automation_ = std::make_unique<Automation>(*this);
  if (config.record) automation_->startRecording();
  settings_ = std::make_unique<Settings>(
      config.settings ? std::move(config.settings) : std::make_unique<MemorySettingsStorage>(),
      config.app.settingsHeader);
  settings_->load();
  assets_ = std::make_unique<AssetStore>(config.assetRoot);
  assets_->setFiles(config.app.assetFiles);
  pictures_ = std::make_unique<Pictures>(*assets_);
  fonts_ = std::make_unique<FontCache>(*assets_);
  for (auto& [name, file] : config.app.systemFonts) fonts_->mapSystemFont(std::move(name), std::move(file));
  std::lock_guard lock(g_postMutex);
  previousPostQueue_ = g_postQueue;
  g_postQueue = &mainQueue_;
}

Engine::~Engine() {
  {
    // From here on calls from other threads are dropped; one already inside the queue has finished.
    std::lock_guard lock(g_postMutex);
    if (g_postQueue == &mainQueue_) g_postQueue = previousPostQueue_;
  }
  fade_.reset();
  if (scene_ && scene_->running()) scene_->exitTree();
  sceneOwner_.reset();
  scene_ = nullptr;
  orphans_.clear();
  automation_.reset();
  actions_.clear();
  timers_.clear();
  g_current.store(previous_, std::memory_order_release);
}

Engine& Engine::current() {
  Engine* e = g_current.load(std::memory_order_acquire);
  if (!e) {
    log("No engine exists: a node or service was used before the platform made the engine");
    std::abort();
  }
  return *e;
}

bool Engine::exists() { return g_current.load(std::memory_order_acquire) != nullptr; }

bool Engine::postToMain(std::function<void()> fn) {
  std::lock_guard lock(g_postMutex);
  if (!g_postQueue) return false;
  g_postQueue->post(std::move(fn));
  return true;
}

View& Engine::createView(std::string name) {
  view_ = std::make_unique<View>(std::move(name), frameSize_);
  return *view_;
}

void Engine::setFrameSize(Size s) {
  frameSize_ = s;
  if (view_) view_->setFrameSize(s);
}

// Scenes ---------------------------------------------------------------------------------------

void Engine::runWithScene(Scene* scene) {
  if (scene_) {
    replaceScene(scene);
    return;
  }
  setScene(scene, 0);
}

void Engine::replaceScene(Scene* scene) { setScene(scene, 0); }
void Engine::replaceScene(Scene* scene, double fadeSeconds) { setScene(scene, fadeSeconds); }

void Engine::setScene(Scene* scene, double fade) {
  if (!scene || scene == scene_) return;
  std::unique_ptr<Node> owned = claim(scene);
  if (!owned) {
    log("replaceScene refused: the scene is not owned by the engine");
    return;
  }
  // A fade still running is cut short: its old scene goes now.
  if (fade_) {
    adopt(std::move(fade_->from));
    fade_.reset();
  }
  std::unique_ptr<Node> old = std::move(sceneOwner_);
  if (old) {
    if (old->running()) old->exitTree();
    old->cleanupTree();
  }
  sceneOwner_ = std::move(owned);
  scene_ = scene;
  controls_.changed();
  scene_->enterTree();
  if (old) {
    if (fade > 0) {
      fade_ = Fade{std::move(old), 0, fade};
    } else {
      adopt(std::move(old));
    }
  }
}

std::optional<TransitionInfo> Engine::transition() const {
  if (!fade_) return std::nullopt;
  return TransitionInfo{static_cast<Scene*>(fade_->from.get()), scene_, fade_->elapsed, fade_->duration};
}

// Frame ----------------------------------------------------------------------------------------

void Engine::tick(double dt) {
  if (dt < 0) dt = 0;
  ++frames_;
  ticks_ += std::llround(dt * static_cast<double>(kTicksPerSecond));
  if (mainQueue_.drain() > 0) controls_.changed();
  if (!paused_) {
    stepTimers(dt);
    stepActions(dt);
    stepParticles(dt);
    stepTransition(dt);
  }
  endFrame();
}

double Engine::nextFrameIn() const {
  if (mainQueue_.pending() > 0) return 0;
  if (paused_) return kNever;
  if (fade_) return 0;
  for (const ParticleSystem* p : particles_) {
    if (p->running() && (p->active() || p->particleCount() > 0) && whereIs(*p) == Shown::OnScreen) return 0;
  }
  double next = kNever;
  for (const TimerEntry& t : timers_) {
    if (t.dead || !t.node->running()) continue;
    // A call runs once its time is within kTimeEpsilon of its interval (stepTimers): a loop woken at
    // the interval's very end is past that by the epsilon, clear of the rounding of the time played.
    next = std::min(next, std::max(0.0, t.interval - t.elapsed));
  }
  for (const ActionEntry& e : actions_) {
    if (e.dead || !e.node->running()) continue;
    if (!e.started) return 0;
    next = std::min(next, e.action->nextChange(whereIs(*e.node)));
    if (next <= 0) return 0;
  }
  return next;
}

namespace {
void grow(Rect& box, bool& any, Rect r) {
  if (!any) {
    box = r;
    any = true;
    return;
  }
  const float x0 = std::min(box.minX(), r.minX()), y0 = std::min(box.minY(), r.minY());
  const float x1 = std::max(box.maxX(), r.maxX()), y1 = std::max(box.maxY(), r.maxY());
  box = {{x0, y0}, {x1 - x0, y1 - y0}};
}
}  // namespace

// The box of what the node and its shown descendants draw, in design space, grown into `box`: their
// content boxes, and for particles the quads they draw now, or their emitter's point before any.
void Engine::addDrawnBox(const Node& node, const Affine& world, Rect& box, bool& any) const {
  if (!node.visible()) return;
  if (const auto* p = dynamic_cast<const ParticleSystem*>(&node)) {
    scratch_.quads.clear();
    p->draw(scratch_, world, 1, {255, 255, 255});
    for (const DrawQuad& q : scratch_.quads) {
      for (const Vec2& c : q.corners) grow(box, any, {c, {0, 0}});
    }
    grow(box, any, {world.apply({0, 0}), {0, 0}});
  }
  const Size c = node.contentSize();
  if (c.width > 0 && c.height > 0) grow(box, any, world.applyRect({{0, 0}, c}));
  for (const auto& child : node.children_) addDrawnBox(*child, world * child->nodeToParent(), box, any);
}

Shown Engine::whereIs(const Node& node) const {
  if (!node.visibleInTree()) return Shown::Hidden;
  Rect box;
  bool any = false;
  addDrawnBox(node, node.nodeToWorld(), box, any);
  if (!any) return Shown::OffScreen;  // it draws nothing
  // Twice its size about its centre (and at least a margin round a point), against the screen.
  constexpr float kMargin = 64;
  const Size d = designSize();
  const float cx = box.minX() + box.size.width / 2, cy = box.minY() + box.size.height / 2;
  const float hw = std::max(box.size.width, kMargin), hh = std::max(box.size.height, kMargin);
  const bool misses = cx + hw < 0 || cy + hh < 0 || cx - hw > d.width || cy - hh > d.height;
  return misses ? Shown::OffScreen : Shown::OnScreen;
}

void Engine::stepTimers(double dt) {
  ++iterating_;
  const std::size_t n = timers_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (timers_[i].dead || !timers_[i].node->running()) continue;
    TimerEntry& t = timers_[i];
    t.elapsed += dt;
    if (t.elapsed + kTimeEpsilon >= t.interval) {
      t.elapsed = std::max(0.0, t.elapsed - t.interval);
      // The call may schedule (and so restart) this very timer, or add others: copy what it needs.
      std::function<void()> fn = t.fn;
      controls_.changed();
      fn();
    }
  }
  --iterating_;
  compact();
}

void Engine::stepActions(double dt) {
  ++iterating_;
  const std::size_t n = actions_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (actions_[i].dead || !actions_[i].node->running()) continue;
    Action* a = actions_[i].action.get();
    if (!actions_[i].started) {
      actions_[i].started = true;
      a->start(actions_[i].node);
    }
    if (a->step(dt) >= 0) {
      bury(actions_[i]);
      controls_.changed();  // a node's count of actions changed
    }
  }
  --iterating_;
  compact();
}

void Engine::stepParticles(double dt) {
  ++iterating_;
  // The systems as the frame began (an update may add or remove some), in a list kept from frame to
  // frame.
  stepping_.assign(particles_.begin(), particles_.end());
  for (ParticleSystem* p : stepping_) {
    if (std::find(particles_.begin(), particles_.end(), p) != particles_.end()) p->update(dt);
  }
  --iterating_;
}

void Engine::stepTransition(double dt) {
  if (!fade_) return;
  fade_->elapsed += dt;
  if (fade_->elapsed + kTimeEpsilon >= fade_->duration) {
    adopt(std::move(fade_->from));
    fade_.reset();
    controls_.changed();  // touches reach the scene again
  }
}

void Engine::compact() {
  if (iterating_ > 0 || !buried_) return;
  buried_ = false;
  std::erase_if(actions_, [](const ActionEntry& e) { return e.dead; });
  std::erase_if(timers_, [](const TimerEntry& e) { return e.dead; });
}

void Engine::endFrame() {
  // Destroying a node may release others (its children); loop until nothing is left.
  while (!orphans_.empty()) {
    std::vector<std::unique_ptr<Node>> dying;
    dying.swap(orphans_);
    dying.clear();
  }
}

// Drawing --------------------------------------------------------------------------------------

void Engine::drawTree(const Node& node, DrawList& list, const Affine& parent, float opacity, Color3 color) {
  if (!node.visible()) return;
  const Affine world = parent * node.nodeToParent();
  const float o = opacity * (node.opacity() / 255.0f);
  const Color3 nc = node.color();
  const Color3 c{static_cast<std::uint8_t>(color.r * nc.r / 255), static_cast<std::uint8_t>(color.g * nc.g / 255),
                 static_cast<std::uint8_t>(color.b * nc.b / 255)};
  node.draw(list, world, o, c);
  node.sortChildren();
  for (const auto& child : node.children_) drawTree(*child, list, world, o, c);
}

void Engine::buildDrawList(DrawList& list) {
  buildUnculled(list);
  // What cannot show goes: quads with no opacity (the renderer draws nothing for them) and quads
  // wholly outside the design space. A glyph's bitmap reaches a pixel or two past its quad, so the
  // screen's edge is taken a few drawable pixels wider.
  const Size d = list.designSize;
  const float mx = kCullMarginPixels * (frameSize_.width > 0 ? d.width / frameSize_.width : 1);
  const float my = kCullMarginPixels * (frameSize_.height > 0 ? d.height / frameSize_.height : 1);
  std::erase_if(list.quads, [&](const DrawQuad& q) {
    if (q.color.a == 0) return true;
    float x0 = q.corners[0].x, x1 = x0, y0 = q.corners[0].y, y1 = y0;
    for (const Vec2& c : q.corners) {
      x0 = std::min(x0, c.x);
      x1 = std::max(x1, c.x);
      y0 = std::min(y0, c.y);
      y1 = std::max(y1, c.y);
    }
    return x1 < -mx || y1 < -my || x0 > d.width + mx || y0 > d.height + my;
  });
}

void Engine::buildUnculled(DrawList& list) {
  list.clear();
  list.designSize = designSize();
  list.depthTest = depthTest_;
  const Size d = designSize();
  auto black = [&](double alpha) {
    DrawQuad& q = pushQuad(list, Affine::identity(), {{0, 0}, d}, {0, 0, 0, 255});
    q.color.a = static_cast<std::uint8_t>(std::clamp(alpha, 0.0, 1.0) * 255 + 0.5);
  };
  if (fade_) {
    const double t = fade_->duration > 0 ? fade_->elapsed / fade_->duration : 1;
    if (t < 0.5) {
      drawTree(*fade_->from, list, Affine::identity(), 1, {255, 255, 255});
      black(t * 2);
    } else if (scene_) {
      drawTree(*scene_, list, Affine::identity(), 1, {255, 255, 255});
      black((1 - t) * 2);
    }
    return;
  }
  if (scene_) drawTree(*scene_, list, Affine::identity(), 1, {255, 255, 255});
  keys_.drawFocus(list);
}

// Services -------------------------------------------------------------------------------------

const std::optional<ParticleConfig>& Engine::particleConfig(std::string_view file) {
  auto it = particleConfigs_.find(file);
  if (it == particleConfigs_.end()) {
    it = particleConfigs_.emplace(std::string(file), loadParticleConfig(*assets_, file)).first;
  }
  return it->second;
}

std::uint32_t Engine::random() {
  if (random_) return random_();
  // No seam installed: a fixed sequence of its own, so behaviour stays reproducible.
  fallbackState_ = fallbackState_ * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<std::uint32_t>(fallbackState_ >> 33);
}

float Engine::randomMinus1To1() {
  if (!particleSeeded_) {
    particleSeeded_ = true;
    // Seeded once from the platform's random source; without one, from a constant, so that the
    // fallback sequence of the game's numbers is not drawn from.
    particleState_ = random_ ? (static_cast<std::uint64_t>(random_()) << 32) | random_() : 0x9E3779B97F4A7C15ULL;
  }
  // xorshift64*
  particleState_ ^= particleState_ >> 12;
  particleState_ ^= particleState_ << 25;
  particleState_ ^= particleState_ >> 27;
  const std::uint64_t r = particleState_ * 2685821657736338717ULL;
  return static_cast<float>(static_cast<double>(r >> 11) / 9007199254740992.0 * 2.0 - 1.0);
}

std::uint32_t arc4random() { return Engine::current().random(); }

// Node bookkeeping -----------------------------------------------------------------------------

void Engine::adopt(std::unique_ptr<Node> node) {
  if (node) orphans_.push_back(std::move(node));
}

std::unique_ptr<Node> Engine::claim(Node* node) {
  for (auto it = orphans_.rbegin(); it != orphans_.rend(); ++it) {
    if (it->get() == node) {
      std::unique_ptr<Node> owned = std::move(*it);
      orphans_.erase(std::next(it).base());
      return owned;
    }
  }
  return nullptr;
}

bool Engine::isOrphan(const Node* node) const {
  return std::any_of(orphans_.begin(), orphans_.end(), [&](const auto& o) { return o.get() == node; });
}

Action* Engine::addAction(Node* node, std::unique_ptr<Action> action) {
  Action* raw = action.get();
  actions_.push_back({node, std::move(action)});
  controls_.changed();
  return raw;
}

void Engine::stopActions(const Node* node) {
  for (auto& e : actions_) {
    if (e.node == node && !e.dead) {
      bury(e);
      e.action->cancel();
      controls_.changed();
    }
  }
  compact();
}

void Engine::stopAction(const Node* node, const Action* action) {
  for (auto& e : actions_) {
    if (e.node == node && e.action.get() == action && !e.dead) {
      bury(e);
      e.action->cancel();
      controls_.changed();
    }
  }
  compact();
}

int Engine::actionCount(const Node* node) const {
  return static_cast<int>(
      std::count_if(actions_.begin(), actions_.end(), [&](const ActionEntry& e) { return e.node == node && !e.dead; }));
}

void Engine::addTimer(Node* node, std::string key, std::function<void()> fn, double interval) {
  for (auto& t : timers_) {
    if (t.node == node && !t.dead && t.key == key) {
      t.fn = std::move(fn);
      t.interval = interval;
      t.elapsed = 0;
      return;
    }
  }
  timers_.push_back({node, std::move(key), std::move(fn), interval});
}

void Engine::removeTimer(const Node* node, std::string_view key) {
  for (auto& t : timers_) {
    if (t.node == node && t.key == key) bury(t);
  }
  compact();
}

void Engine::removeTimers(const Node* node) {
  for (auto& t : timers_) {
    if (t.node == node) bury(t);
  }
  compact();
}

bool Engine::hasTimer(const Node* node, std::string_view key) const {
  return std::any_of(timers_.begin(), timers_.end(),
                     [&](const TimerEntry& t) { return t.node == node && !t.dead && t.key == key; });
}

void Engine::addParticles(ParticleSystem* p) {
  if (std::find(particles_.begin(), particles_.end(), p) == particles_.end()) particles_.push_back(p);
}

void Engine::removeParticles(const ParticleSystem* p) { std::erase(particles_, p); }

void Engine::forget(const Node* node) {
  stopActions(node);
  removeTimers(node);
  events_.removeListenersFor(node);
  std::erase(particles_, node);
}

}  // namespace hz
