/*
 * Turns clock gaps into engine ticks, then builds the draw list and tells whether it needs
 * presenting.
 */
#include "engine/frame.h"

#include "engine/engine.h"

namespace hz {

// Uses up planned_, so one sleep() covers one gap. At 60 a second, a 0.05 s gap with ticks 2 makes
// six engine ticks and returns 0.05.
double FrameStep::tick(double now, int ticks) {
  const double interval = engine_.frameInterval();
  const GameStep step = last_ ? frameStep(now - *last_, interval, planned_) : GameStep{1, interval};
  last_ = now;
  planned_ = 0;
  for (int i = 0; i < ticks; ++i) {
    for (int j = 0; j < step.count; ++j) engine_.tick(step.step);
  }
  ++frames_;
  // `ticks` frames of game time pass per frame of the clock.
  quiet_ = engine_.nextFrameIn() / std::max(1, ticks);
  return step.total();
}

const DrawList& FrameStep::draw() {
  engine_.buildDrawList(redraw_.next());
  return redraw_.next();
}

// Clears redrawPending_ even when returning null, so nextFrameIn() reports quiet_ again.
const DrawList* FrameStep::changed() {
  engine_.buildDrawList(redraw_.next());
  redrawPending_ = false;
  return redraw_.due() ? &redraw_.next() : nullptr;
}

}  // namespace hz
