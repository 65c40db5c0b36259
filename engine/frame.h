// The frame step of a backend that follows a real clock (a window's vsync, the browser's animation
// frames): how far each screen frame advances the game, then the draw list the backend draws and
// presents. The tick and the drawing are separate calls, so a backend may draw less often than it
// ticks.
//
//   hz::FrameStep step(engine);
//   for (;;) {
//     if (inBackground) { step.restart(); wait(); continue; }   // the gap is not played
//     step.tick(clockSeconds());                                // or tick(now, n): n engine frames
//     renderer.render(step.draw(), width, height);
//     present();
//   }
//
// A frame advances the game by the time since the frame before, but never by more than one frame
// interval, so a stall (a dragged window, a busy machine) slows the game rather than jumping it. The
// first frame, and the first after restart(), advance exactly one interval.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/drawlist.h"

namespace hz {

class Engine;

// How far one frame advances the game, from the time measured since the one before.
inline double frameStep(double measured, double interval) {
  if (!(measured > 0)) return 0;
  return measured < interval ? measured : interval;
}

class FrameStep {
 public:
  explicit FrameStep(Engine& engine) : engine_(engine) {}

  // The game part of a screen frame shown at `now` (seconds on the backend's clock, any origin):
  // `ticks` engine frames, each of the step above. Returns the step.
  double tick(double now, int ticks = 1);
  // The frame's draw list, built from the scene as it is now.
  const DrawList& draw();
  // The next frame counts as a first one (after the loop stopped for a while).
  void restart() { last_.reset(); }
  // Screen frames ticked so far.
  std::uint64_t frames() const { return frames_; }

 private:
  Engine& engine_;
  DrawList list_;
  std::optional<double> last_;
  std::uint64_t frames_ = 0;
};

}  // namespace hz
