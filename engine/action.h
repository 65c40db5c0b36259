// Actions: timed changes of a node, run by the engine once per frame while the node is in the
// running scene and the game is not paused.
//
//   using namespace hz::act;
//   node->runAction(sequence(delay(3), show(), moveTo(1, {512, 96}), call([] { ... })));
//   node->runAction(repeatForever(sequence(scaleTo(0.2, 0.9f), scaleTo(0.2, 1.0f))));
//   node->runAction(easeBackIn(moveTo(0.5, {-200, 384})));
//
// Time is exact: an action's elapsed time is the sum of the frame times it has run. In a sequence,
// instant steps run in the same frame in which the step before them completes, and time left over
// when a step completes carries into the next one. A node's actions start on the first frame in
// which the node is running.
//
// An action also says how long it will change nothing (nextChange()), so that a loop showing the game
// need not draw, nor even run, frames in which nothing moves: a hidden node's moves, scales, fades and
// picture changes count as nothing, and so do the scales, fades and picture changes of a node wholly
// off the screen, while showing or hiding it, a call-back or a removal always count.
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry.h"

namespace hz {

class Node;

// Completion tolerance: durations are compared with summed frame times, which carry rounding error.
inline constexpr double kTimeEpsilon = 1e-7;
// A time that never comes: nothing will change.
inline constexpr double kNever = std::numeric_limits<double>::infinity();

// Where an action's target is: hidden (it or a parent is invisible), shown but with all it draws well
// off the screen (twice its size about its centre still misses it), or on the screen.
enum class Shown { Hidden, OffScreen, OnScreen };

class Action {
 public:
  virtual ~Action() = default;
  // Called once on the first frame the action runs; restarts the action when called again.
  virtual void start(Node* target) { target_ = target; }
  // Advances by dt seconds. Returns the time left over if the action completed in this step (>= 0),
  // or a negative value while it goes on.
  virtual double step(double dt) = 0;
  Node* target() const { return target_; }
  // Stops the action for good, also in the middle of its own step (a sequence whose call-back removes
  // the node runs no further steps).
  virtual void cancel() { cancelled_ = true; }
  bool cancelled() const { return cancelled_; }
  // Seconds of game time from now before the action next changes something, 0 for the next frame, or
  // kNever; `where`: where its target is. An action that cannot tell says 0.
  virtual double nextChange(Shown where) const {
    (void)where;
    return 0;
  }

 protected:
  Node* target_ = nullptr;
  bool cancelled_ = false;
};

// An action with a known duration whose state is a function of its progress t (0 at start, 1 at
// the end; easing may take t outside [0, 1]).
class FiniteAction : public Action {
 public:
  explicit FiniteAction(double duration) : duration_(duration < 0 ? 0 : duration) {}
  double duration() const { return duration_; }
  void start(Node* target) override;
  double step(double dt) override;
  virtual void update(double t) = 0;
  double elapsed() const { return elapsed_; }
  double nextChange(Shown where) const override { return quietAfter(elapsed_, where); }
  // Seconds after the moment `at` seconds into the action (0 to its duration) before it next changes
  // something, as nextChange() (a change due at `at` itself counts as due: 0). An action that changes
  // its target throughout says 0 while it lasts where its changes show, and kNever elsewhere or over.
  virtual double quietAfter(double at, Shown where) const {
    return shows(where) && at <= duration_ + kTimeEpsilon ? 0 : kNever;
  }
  // Whether what the action changes shows, with the target there: unless it is hidden, by default (a
  // move may bring a node onto the screen).
  virtual bool shows(Shown where) const { return where != Shown::Hidden; }

 protected:
  double duration_;
  double elapsed_ = 0;
};

using ActionPtr = std::unique_ptr<FiniteAction>;

namespace ease {
// Easing curves: pure functions of progress t in [0, 1], with f(0) = 0 and f(1) = 1.
double backIn(double t);
double backInOut(double t);
double bounceOut(double t);
}  // namespace ease

namespace act {

ActionPtr delay(double seconds);
ActionPtr call(std::function<void()> fn);
ActionPtr moveTo(double seconds, Vec2 to);
ActionPtr scaleTo(double seconds, float s);
ActionPtr scaleTo(double seconds, float sx, float sy);
ActionPtr fadeIn(double seconds);
ActionPtr fadeOut(double seconds);
ActionPtr fadeTo(double seconds, std::uint8_t opacity);
ActionPtr show();
ActionPtr hide();
ActionPtr place(Vec2 at);
// Removes the node from its parent (with cleanup: its actions stop).
ActionPtr removeSelf();
// Shows each picture in turn for secondsPerFrame; the target must be a Sprite.
ActionPtr animate(std::vector<std::string> pictures, double secondsPerFrame);
ActionPtr repeat(ActionPtr inner, int times);
std::unique_ptr<Action> repeatForever(ActionPtr inner);
ActionPtr easeBackIn(ActionPtr inner);
ActionPtr easeBackInOut(ActionPtr inner);
ActionPtr easeBounceOut(ActionPtr inner);
ActionPtr sequence(std::vector<ActionPtr> steps);

template <class... A>
ActionPtr sequence(ActionPtr first, A&&... rest) {
  std::vector<ActionPtr> steps;
  steps.push_back(std::move(first));
  (steps.push_back(std::forward<A>(rest)), ...);
  return sequence(std::move(steps));
}

}  // namespace act
}  // namespace hz
