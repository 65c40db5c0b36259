// What a windowed backend turns its input into: window points to design points, and the platform's
// touch identifiers (SDL finger ids, browser touch identifiers, the mouse) to the engine's touches.
//
//   hz::WindowMap map({1136, 640});                       // the whole window shows the game
//   hz::WindowMap banded({1280, 640}, {{72, 0}, {1136, 640}});  // or a viewport inside it
//   hz::TouchMap touches(engine.events());
//   const hz::Vec2 at = map.toDesign({e.x, e.y}, engine.designSize());
//   touches.began(fingerId, at);  touches.moved(fingerId, at);  touches.ended(fingerId, at);
//   touches.began(hz::TouchMap::kMouse, at);              // the mouse is touch 0
//
// Window points have their origin top-left and y down, in the units the platform reports events in
// (screen points, CSS pixels); they need not be the drawable's pixels. The design space is stretched
// onto the viewport (x and y independently), so a point in the viewport's bottom-left corner is
// design (0, 0) and its top-right corner is the design size. Points outside the viewport map outside
// the design space; inViewport() tells a backend which they are.
#pragma once

#include <cstdint>
#include <limits>
#include <map>

#include "engine/geometry.h"

namespace hz {

class EventDispatcher;

class WindowMap {
 public:
  WindowMap() = default;
  // The viewport is the whole window.
  explicit WindowMap(Size window) : window_(window), viewport_{{0, 0}, window} {}
  // The viewport is a rectangle of the window, in window points.
  WindowMap(Size window, Rect viewport) : window_(window), viewport_(viewport) {}

  Size window() const { return window_; }
  Rect viewport() const { return viewport_; }
  bool inViewport(Vec2 windowPoint) const { return viewport_.contains(windowPoint); }
  // A window point to design coordinates (origin bottom-left, y up) for a design space of `design`.
  Vec2 toDesign(Vec2 windowPoint, Size design) const;

 private:
  Size window_{1, 1};
  Rect viewport_{{0, 0}, {1, 1}};
};

// The game's frame in a window: the largest rectangle of it whose width over height lies between
// minAspect and maxAspect, centred, in whole window units; the bands left over show the backdrop and
// take no touch. A window taller than wide (held in portrait) has its bands above and below.
//   hz::WindowMap(window, hz::fitFrame(window, 1.6f, 16.0f / 9))
Rect fitFrame(Size window, float minAspect, float maxAspect);

class TouchMap {
 public:
  // The key of the mouse (its left button), which is always touch 0.
  static constexpr std::int64_t kMouse = std::numeric_limits<std::int64_t>::min();

  explicit TouchMap(EventDispatcher& events) : events_(events) {}

  // Every other key gets a fresh touch id (1 up to 1,000,000, then 1 again), so a key the platform
  // reuses never reaches a listener as the touch it was before. A key that comes down while it is
  // still down (the platform lost its end) has its old touch cancelled first.
  void began(std::int64_t key, Vec2 at);
  // Moves, ends and cancels of keys that are not down are ignored.
  void moved(std::int64_t key, Vec2 at);
  void ended(std::int64_t key, Vec2 at);
  void cancelled(std::int64_t key, Vec2 at);
  bool down(std::int64_t key) const { return ids_.count(key) != 0; }

 private:
  void finish(std::int64_t key, Vec2 at, bool cancelled);

  EventDispatcher& events_;
  std::map<std::int64_t, int> ids_;
  int next_ = 1;
};

}  // namespace hz
