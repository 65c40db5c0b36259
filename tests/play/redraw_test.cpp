// The play screen draws only when its picture changes: while a question waits for its answer the
// countdown alone changes it, once a count, even though the slid-out ladder's current rung pulses
// off screen all the while; with the ladder slid in, the pulse shows, and every frame is drawn.
#include <gtest/gtest.h>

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
