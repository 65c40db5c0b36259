// The frame step of a backend that follows a real clock (a window's vsync, the browser's animation
// frames): how far each screen frame advances the game, then the draw list the backend draws and
// presents, when the picture changed. The tick and the drawing are separate calls: every frame ticks,
// so timing, input and sound are the same whether or not it is drawn.
//
//   hz::FrameStep step(engine);
//   for (;;) {
//     if (inBackground) { step.restart(); wait(); continue; }   // the gap is not played
//     step.tick(clockSeconds());                                // or tick(now, n): n engine frames
//     if (const hz::DrawList* list = step.changed()) {          // null: the screen shows it already
//       renderer.render(*list, width, height);
//       present();
//       step.drawn();
//     }
//   }
//   step.invalidate();   // exposed, resized, context restored, back from the background
//
// A frame advances the game by the time since the frame before, so a phone that shows 30 or 20 frames
// a second plays the countdown in real seconds: a gap longer than one frame interval is played as
// several engine frames of about one interval each. A gap longer than kMaxCatchUpFrames intervals
// (a dragged window, a stalled machine) plays only that much, so a stall slows the game rather than
// jumping it. The first frame, and the first after restart(), advance exactly one interval. Whether
// a frame changed is decided by engine/redraw.h; the first frame, and the first after invalidate()
// or restart(), are always drawn.
//
// Between changes the loop need not run at all: nextFrameIn() says how long after a frame the next
// one is needed (the engine's Engine::nextFrameIn(), on the backend's clock). A loop that sleeps says
// so with sleep(), and then sleeps that long or until input or its window wakes it; the next tick
// plays the whole time it slept: a planned sleep is not a stall, only time beyond it is capped as
// above. So game time runs the same asleep or awake.
//
//   step.tick(now);
//   ...draw as above...
//   if (const double wait = step.sleep(); wait > 0) sleepUntilEventOr(wait);   // kNever: no timeout
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "engine/action.h"
#include "engine/drawlist.h"
#include "engine/redraw.h"

namespace hz {

class Engine;

// The most engine frames one screen frame plays to catch up with the clock (0.1 s at 60 a second).
inline constexpr int kMaxCatchUpFrames = 6;

// How one screen frame advances the game, from the time measured since the one before: `count` engine
// frames of `step` seconds each. `quiet`: how long the loop was told it might sleep after the frame
// before, which is played whole.
struct GameStep {
  int count = 0;
  double step = 0;
  double total() const { return count * step; }
};

inline GameStep frameStep(double measured, double interval, double quiet = 0) {
  if (!(measured > 0)) return {1, 0};  // the frame still ticks
  const double limit = kMaxCatchUpFrames * interval + quiet;
  const double played = measured < limit ? measured : limit;
  // The nearest whole number of intervals, so a vsync a little late is still one engine frame.
  const int count = std::max(1, static_cast<int>(std::lround(played / interval)));
  return {count, played / count};
}

class FrameStep {
 public:
  explicit FrameStep(Engine& engine) : engine_(engine) {}

  // The game part of a screen frame shown at `now` (seconds on the backend's clock, any origin): the
  // step above, played `ticks` times. Returns the game time one of them advanced.
  double tick(double now, int ticks = 1);
  // The frame's draw list, built from the scene as it is now.
  const DrawList& draw();
  // The frame's draw list when it must be drawn and presented, null when the screen already shows
  // its picture (the backend then does neither). Once per ticked frame.
  const DrawList* changed();
  // Seconds on the backend's clock from the last ticked frame until the next is needed: 0 for the next
  // screen frame (also after invalidate(), until changed() is asked), kNever for none until an event
  // (input, a resize, a command).
  double nextFrameIn() const { return redrawPending_ ? 0 : quiet_; }
  // The loop sleeps after this frame, for nextFrameIn() (returned) or until an event: the next tick
  // plays the gap whole up to that time.
  double sleep() {
    planned_ = nextFrameIn();
    return planned_;
  }
  // The list changed() gave was drawn and presented.
  void drawn() { redraw_.drawn(); }
  // The picture on screen was lost or spoiled: the next frame is drawn.
  void invalidate() {
    redraw_.invalidate();
    redrawPending_ = true;
  }
  // Every frame is drawn (for comparison).
  void setDrawEveryFrame(bool on) { redraw_.setAlways(on); }
  const Redraw& redraw() const { return redraw_; }
  // The next frame counts as a first one (after the loop stopped for a while), and is drawn.
  void restart() {
    last_.reset();
    quiet_ = planned_ = 0;
    invalidate();
  }
  // Screen frames ticked so far.
  std::uint64_t frames() const { return frames_; }

 private:
  Engine& engine_;
  Redraw redraw_;
  std::optional<double> last_;
  double quiet_ = 0, planned_ = 0;
  bool redrawPending_ = true;
  std::uint64_t frames_ = 0;
};

}  // namespace hz
