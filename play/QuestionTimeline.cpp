#include "play/QuestionTimeline.h"

#include <algorithm>
#include <utility>

void QuestionTimeline::after(double seconds, std::function<void()> step) {
  std::string key = "QuestionStep " + std::to_string(next_++);
  keys_.push_back(key);
  // A one-shot call on the clock's scheduler: it removes itself before it runs, so a step may
  // schedule further steps or end the timeline.
  clock_.schedule(
      key,
      [this, key, step = std::move(step)] {
        clock_.unschedule(key);
        std::erase(keys_, key);
        step();
      },
      seconds);
}

void QuestionTimeline::end() {
  for (const std::string& key : keys_) clock_.unschedule(key);
  keys_.clear();
}
