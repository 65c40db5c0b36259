#include "engine/frame.h"

#include "engine/engine.h"

namespace hz {

double FrameStep::tick(double now, int ticks) {
  const double interval = engine_.frameInterval();
  const double dt = last_ ? frameStep(now - *last_, interval) : interval;
  last_ = now;
  for (int i = 0; i < ticks; ++i) engine_.tick(dt);
  ++frames_;
  return dt;
}

const DrawList& FrameStep::draw() {
  engine_.buildDrawList(redraw_.next());
  return redraw_.next();
}

const DrawList* FrameStep::changed() {
  engine_.buildDrawList(redraw_.next());
  return redraw_.due() ? &redraw_.next() : nullptr;
}

}  // namespace hz
