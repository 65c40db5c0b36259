// The engine: one object that owns the view, the running scene, the frame loop's timing and every
// service (input, the controls and keys above the game, audio, host, settings, assets, pictures, fonts,
// random numbers, main-thread queue).
// A platform backend makes it, hands it the OS-facing pieces, and calls tick(dt) once per frame.
//
//   hz::EngineConfig config;
//   config.assetRoot = "assets";
//   config.random = [] { return seeded(); };
//   hz::Engine engine(std::move(config));
//   engine.runWithScene(scene);
//   for (;;) { engine.tick(1.0 / 60); engine.buildDrawList(list); }
//
// Game code reaches the engine through hz::engine(). Frame order: posted main-thread functions, then
// (unless paused) scheduled calls, actions, particles and the scene transition, then the release of
// nodes that were removed or never added during the frame.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/application.h"
#include "engine/audio.h"
#include "engine/controls.h"
#include "engine/drawlist.h"
#include "engine/geometry.h"
#include "engine/host.h"
#include "engine/input.h"
#include "engine/keys.h"
#include "engine/mainqueue.h"
#include "engine/node.h"
#include "engine/particle_config.h"
#include "engine/settings.h"

namespace hz {

class Action;
class AssetStore;
class Automation;
class FontCache;
class ParticleSystem;
class Pictures;

enum class ResolutionPolicy { ExactFit };
// Every quad lies on the design plane, which the renderer shows the same under both projections.
enum class Projection { TwoD, ThreeD };

// The drawable surface and how the design space maps onto it.
class View {
 public:
  explicit View(std::string name, Size frame) : name_(std::move(name)), frame_(frame), design_(frame) {}
  const std::string& name() const { return name_; }
  Size frameSize() const { return frame_; }
  void setFrameSize(Size s) { frame_ = s; }
  Size designSize() const { return design_; }
  void setDesignSize(Size s, ResolutionPolicy p) { design_ = s; policy_ = p; }
  ResolutionPolicy policy() const { return policy_; }
  // Exact fit: x and y are scaled independently so the design space covers the frame exactly.
  float scaleX() const { return design_.width > 0 ? frame_.width / design_.width : 1; }
  float scaleY() const { return design_.height > 0 ? frame_.height / design_.height : 1; }
  // A point in view pixels (origin top-left, y down) to design coordinates (origin bottom-left).
  Vec2 toDesign(Vec2 pixel) const {
    return {pixel.x / scaleX(), (frame_.height - pixel.y) / scaleY()};
  }
  Vec2 toPixels(Vec2 design) const { return {design.x * scaleX(), frame_.height - design.y * scaleY()}; }

 private:
  std::string name_;
  Size frame_, design_;
  ResolutionPolicy policy_ = ResolutionPolicy::ExactFit;
};

struct EngineConfig {
  std::string assetRoot = "assets";
  Size frameSize{1136, 640};
  std::unique_ptr<AudioBackend> audio;
  std::unique_ptr<HostBackend> host;
  std::unique_ptr<SettingsStorage> settings;
  // The random seam: every arc4random() call of the game goes here.
  std::function<std::uint32_t()> random;
  // The application's name for its settings and its system fonts (the rest is the platform's).
  AppDescription app;
  // Record log lines, audio and host calls for the automation protocol from the very start, so the
  // engine's own start (a damaged settings file, say) shows in the replies too.
  bool record = false;
};

struct TransitionInfo {
  Scene* from = nullptr;
  Scene* to = nullptr;
  double elapsed = 0, duration = 0;
};

class Engine {
 public:
  explicit Engine(EngineConfig config);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine game code talks to (the most recently made one still alive).
  static Engine& current();
  static bool exists();
  // From any thread: posts fn to the main queue of the engine that is running, to run on its main
  // thread at the start of the next frame. False, and fn dropped, when there is none: before the
  // platform has made it, or from the start of its teardown on. A queue is never freed while a call
  // is inside it.
  static bool postToMain(std::function<void()> fn);

  // View.
  View* view() { return view_.get(); }
  View& createView(std::string name);
  Size frameSize() const { return frameSize_; }
  void setFrameSize(Size s);
  Size designSize() const { return view_ ? view_->designSize() : frameSize_; }
  float contentScaleFactor() const { return contentScale_; }
  void setContentScaleFactor(float s) { contentScale_ = s; }
  bool statsOverlay() const { return stats_; }
  void setStatsOverlay(bool on) { stats_ = on; }
  double frameInterval() const { return frameInterval_; }
  void setFrameInterval(double s) { frameInterval_ = s; }
  bool depthTest() const { return depthTest_; }
  void setDepthTest(bool on) { depthTest_ = on; }
  Projection projection() const { return projection_; }
  void setProjection(Projection p) { projection_ = p; }

  // Scenes. The new scene enters (its actions and timers start) at once; with a fade, the old scene
  // darkens to black over the first half and the new one appears out of black over the second, and
  // no touch or key is delivered until the fade ends, when the old scene is released.
  void runWithScene(Scene* scene);
  void replaceScene(Scene* scene);
  void replaceScene(Scene* scene, double fadeSeconds);
  Scene* runningScene() const { return scene_; }
  std::optional<TransitionInfo> transition() const;

  // Whole-game pause: no action, scheduled call, particle or transition advances; input still arrives.
  void pause() { paused_ = true; }
  void resume() { paused_ = false; }
  bool paused() const { return paused_; }

  // One frame of dt seconds.
  void tick(double dt);
  // Seconds of frames run since the engine was made, and their count. Time is kept as a whole number of
  // ticks of 1/(60 x 2^30) s, so that frames of 1/60 s add up exactly however long the run (a frame of
  // any other length is rounded to the tick, about 16 ps); the count lasts for four years of game.
  static constexpr std::int64_t kTicksPerSecond = 60 * (std::int64_t{1} << 30);
  double time() const {
    return static_cast<double>(ticks_ / kTicksPerSecond) +
           static_cast<double>(ticks_ % kTicksPerSecond) / static_cast<double>(kTicksPerSecond);
  }
  std::uint64_t frames() const { return frames_; }
  // Seconds of game time from the end of the last frame until a frame may change anything: 0 when the
  // next one may (a posted function waits, a fade runs, a shown node has an action that moves it, a
  // shown particle system lives, an action has yet to start), else the time of the next scheduled call
  // or of the next change an action has planned (the next picture of a frame animation, the show or
  // call-back at the end of a delay), else kNever. Actions of hidden nodes change nothing that shows,
  // so the endless pulse of a hidden node asks for no frame. Input is not foreseen: a backend wakes on
  // it. A loop may sleep that long and then play the time it slept as frames (engine/frame.h).
  double nextFrameIn() const;
  // The frame's picture: the running scene (and a fade) as quads, without those that cannot show
  // (wholly transparent, or wholly off screen).
  void buildDrawList(DrawList& list);
  // Drawable pixels past each edge of the screen within which a quad is still kept.
  static constexpr float kCullMarginPixels = 4;

  // Services.
  EventDispatcher& events() { return events_; }
  AudioFront& audio() { return *audio_; }
  Host& host() { return *host_; }
  Settings& settings() { return *settings_; }
  const AssetStore& assets() const { return *assets_; }
  AssetStore& assets() { return *assets_; }
  Pictures& pictures() { return *pictures_; }
  FontCache& fonts() { return *fonts_; }
  MainQueue& mainQueue() { return mainQueue_; }
  Automation& automation() { return *automation_; }
  // What the screen offers to tap, in words, and the keys that tap it (drawn: the focus ring).
  Controls& controls() { return controls_; }
  const Controls& controls() const { return controls_; }
  Keys& keys() { return keys_; }
  // Particle descriptions by file, read once (a bad file is logged once and stays empty).
  const std::optional<ParticleConfig>& particleConfig(std::string_view file);
  // The game's numbers: the random seam, or without one a fixed sequence of the engine's own.
  std::uint32_t random();
  // Uniform in [-1, 1], for particles: a generator of its own, seeded once through the random seam (a
  // constant without one). Neither stream moves the other.
  float randomMinus1To1();

  // Node bookkeeping (used by Node).
  void adopt(std::unique_ptr<Node> node);
  std::unique_ptr<Node> claim(Node* node);
  bool isOrphan(const Node* node) const;
  Action* addAction(Node* node, std::unique_ptr<Action> action);
  void stopActions(const Node* node);
  void stopAction(const Node* node, const Action* action);
  int actionCount(const Node* node) const;
  void addTimer(Node* node, std::string key, std::function<void()> fn, double interval);
  void removeTimer(const Node* node, std::string_view key);
  void removeTimers(const Node* node);
  bool hasTimer(const Node* node, std::string_view key) const;
  void addParticles(ParticleSystem* p);
  void removeParticles(const ParticleSystem* p);
  void forget(const Node* node);
  std::uint64_t nextArrival() { return ++arrival_; }

 private:
  struct ActionEntry {
    Node* node;
    std::unique_ptr<Action> action;
    bool started = false;
    bool dead = false;
  };
  struct TimerEntry {
    Node* node;
    std::string key;
    std::function<void()> fn;
    double interval;
    double elapsed = 0;
    bool dead = false;
  };
  struct Fade {
    std::unique_ptr<Node> from;
    double elapsed = 0, duration = 0;
  };

  void stepTimers(double dt);
  void stepActions(double dt);
  void stepParticles(double dt);
  void stepTransition(double dt);
  void endFrame();
  void setScene(Scene* scene, double fade);
  void compact();
  void buildUnculled(DrawList& list);
  Shown whereIs(const Node& node) const;
  void addDrawnBox(const Node& node, const Affine& world, Rect& box, bool& any) const;
  static void drawTree(const Node& node, DrawList& list, const Affine& parent, float opacity, Color3 color);

  Size frameSize_;
  std::unique_ptr<View> view_;
  float contentScale_ = 1;
  bool stats_ = false;
  double frameInterval_ = 1.0 / 60;
  bool depthTest_ = false;
  Projection projection_ = Projection::ThreeD;
  bool paused_ = false;
  std::int64_t ticks_ = 0;
  std::uint64_t frames_ = 0;
  std::uint64_t arrival_ = 0;

  std::unique_ptr<Node> sceneOwner_;
  Scene* scene_ = nullptr;
  std::optional<Fade> fade_;

  std::vector<std::unique_ptr<Node>> orphans_;
  std::vector<ActionEntry> actions_;
  std::vector<TimerEntry> timers_;
  std::vector<ParticleSystem*> particles_;
  std::vector<ParticleSystem*> stepping_;  // stepParticles()'s copy of particles_
  mutable DrawList scratch_;  // a particle system's quads, to tell where it draws
  int iterating_ = 0;
  bool buried_ = false;  // an action or timer was marked dead since compact() last removed them
  // Marks an action or timer entry dead, for compact() to remove.
  template <class Entry>
  void bury(Entry& e) {
    e.dead = true;
    buried_ = true;
  }

  std::map<std::string, std::optional<ParticleConfig>, std::less<>> particleConfigs_;
  std::function<std::uint32_t()> random_;
  // Two streams that never move each other: the game's numbers when no seam is installed, and the
  // particles'.
  std::uint64_t fallbackState_ = 0;
  std::uint64_t particleState_ = 0;
  bool particleSeeded_ = false;

  EventDispatcher events_;
  Controls controls_;
  Keys keys_;
  MainQueue mainQueue_;
  std::unique_ptr<AudioFront> audio_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<Settings> settings_;
  std::unique_ptr<AssetStore> assets_;
  std::unique_ptr<Pictures> pictures_;
  std::unique_ptr<FontCache> fonts_;
  std::unique_ptr<Automation> automation_;
  Engine* previous_ = nullptr;
  MainQueue* previousPostQueue_ = nullptr;
};

inline Engine& engine() { return Engine::current(); }

// The game's random numbers (unsigned 32-bit), through the engine's random seam.
std::uint32_t arc4random();

}  // namespace hz
