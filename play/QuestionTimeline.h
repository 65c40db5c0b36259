// The timed steps of the question on the play screen — the reveal's boxes, music, bottom panel and
// start of the countdown, the close of an open audience poll or phone call, and the call-back that
// follows a right verdict — kept by one owner, so that whatever ends the question (its verdict, time
// over, the home button, the back key) drops every step still to come with one call. A step is a
// call-back run once, on the screen's clock: it stands still while the game is paused and goes with
// the screen. An animation a step starts on a node is that node's own and runs to its end.
//
//   QuestionTimeline timeline(screen);          // the screen's clock
//   timeline.after(3.0, [&] { box->setVisible(true); });
//   timeline.end();                             // nothing scheduled so far runs
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/node.h"

class QuestionTimeline {
 public:
  explicit QuestionTimeline(hz::Node& clock) : clock_(clock) {}
  QuestionTimeline(const QuestionTimeline&) = delete;
  QuestionTimeline& operator=(const QuestionTimeline&) = delete;

  // Runs `step` once, `seconds` of running game time from now, unless end() comes first.
  void after(double seconds, std::function<void()> step);
  // Drops every step still to come; steps scheduled afterwards run as usual.
  void end();
  // How many steps are still to come.
  std::size_t pending() const { return keys_.size(); }

 private:
  hz::Node& clock_;
  std::vector<std::string> keys_;
  std::uint64_t next_ = 0;
};
