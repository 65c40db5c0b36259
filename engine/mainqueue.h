// Functions posted from any thread, run on the main thread at the start of the next frame. This is
// the only thread-safe part of the engine. Other threads reach it through Engine::postToMain, which
// also knows whether an engine is running at all.
//
//   if (!hz::Engine::postToMain([] { /* runs on the main thread */ })) { /* no engine: dropped */ }
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace hz {

class MainQueue {
 public:
  void post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(fn));
  }
  // Runs what was posted before the call; functions posted while it runs wait for the next call.
  std::size_t drain() {
    std::vector<std::function<void()>> now;
    {
      std::lock_guard lock(mutex_);
      now.swap(pending_);
    }
    for (auto& fn : now) {
      if (fn) fn();
    }
    return now.size();
  }
  std::size_t pending() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace hz
