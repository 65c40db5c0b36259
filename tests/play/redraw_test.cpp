// The play screen draws only when its picture changes: while a question waits for its answer the
// countdown alone changes it, once a count, even though the slid-out ladder's current rung pulses
// off screen all the while; with the ladder slid in, the pulse shows, and every frame is drawn.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "engine/redraw.h"
#include "play_session.h"

namespace {

using playtest::PlaySession;

// Runs n frames, building each frame's list as a backend would; returns the frames that were due.
int drawnOf(PlaySession& s, hz::Redraw& redraw, int n) {
  int drawn = 0;
  for (int i = 0; i < n; ++i) {
    s.g.frames(1);
    s.g.engine().buildDrawList(redraw.next());
    if (redraw.due()) {
      redraw.drawn();
      ++drawn;
    }
  }
  return drawn;
}

TEST(PlayScreenRedraw, WhileAnAnswerIsAwaitedOnlyEachCountIsDrawn) {
  PlaySession s;
  s.at(10.05);  // answerable, the count shown and at rest
  hz::Redraw redraw;
  drawnOf(s, redraw, 1);
  const int before = std::stoi(s.timerText());
  EXPECT_EQ(drawnOf(s, redraw, 600), 5) << "ten seconds: five counts";
  const int after = std::stoi(s.timerText());
  EXPECT_EQ(before - after, 5);
}

TEST(PlayScreenRedraw, TheLadderSlidInShowsItsPulseInEveryFrame) {
  PlaySession s;
  s.at(10.05);
  s.g.tapNode("prizeBox");
  s.g.step(1.2);  // slid in
  hz::Redraw redraw;
  drawnOf(s, redraw, 1);
  EXPECT_EQ(drawnOf(s, redraw, 60), 60);
}

}  // namespace

namespace {

// Runs `seconds` of frames; every frame the engine said after the one before that it would not need
// must leave the picture as it was. Returns the frames it did need.
int neededOf(PlaySession& s, double seconds) {
  hz::Engine& e = s.g.engine();
  hz::DrawList before, after;
  e.buildDrawList(before);
  double due = e.nextFrameIn();
  int needed = 0;
  for (long i = 0, n = std::lround(seconds * 60); i < n; ++i) {
    s.g.frames(1);
    e.buildDrawList(after);
    if (due <= 1.0 / 60 + 1e-9) {
      ++needed;
      due = e.nextFrameIn();
    } else {
      EXPECT_TRUE(hz::sameDrawList(before, after)) << "a frame the engine did not ask for changed the picture";
      due -= 1.0 / 60;
    }
    before = after;
  }
  return needed;
}

// While the question waits for its answer the play screen asks for a frame only at each count (the
// slid-out ladder's pulse and the phone panel's waves below the screen need none); a tap's change is
// drawn in the frame the tap wakes, and the paused game then asks for none.
TEST(PlayScreenRest, AWaitingQuestionNeedsAFrameOnlyAtEachCountAndATapItsNextFrame) {
  PlaySession s;
  s.at(10.05);
  s.g.frames(1);
  const double wait = s.g.engine().nextFrameIn();
  EXPECT_GT(wait, 0.5) << "between counts the screen is still";
  EXPECT_LE(wait, 2.0);
  EXPECT_EQ(neededOf(s, 10), 5) << "ten seconds: five counts";

  hz::Redraw redraw;
  s.g.engine().buildDrawList(redraw.next());
  ASSERT_TRUE(redraw.due());
  redraw.drawn();
  s.g.tapNode("pauseButton");  // input wakes the loop: the next frame is run
  s.g.frames(1);
  s.g.engine().buildDrawList(redraw.next());
  EXPECT_TRUE(redraw.due()) << "the pause popup is drawn in the first frame after the tap";
  EXPECT_EQ(neededOf(s, 3), 0) << "the paused game is still";
}

TEST(PlayScreenRest, TheLadderSlidInNeedsEveryFrameForItsPulse) {
  PlaySession s;
  s.at(10.05);
  s.g.tapNode("prizeBox");
  s.g.step(1.2);
  EXPECT_EQ(neededOf(s, 1), 60);
}

}  // namespace
