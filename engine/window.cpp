/*
 * Converts window points to design points, fits the game's frame into a window and turns platform
 * touch keys into engine touch ids through ids_, which holds the keys now down.
 */
#include "engine/window.h"

#include <algorithm>
#include <cmath>

#include "engine/input.h"

namespace hz {

Vec2 WindowMap::toDesign(Vec2 p, Size design) const {
  const Rect v = viewport_;
  const float x = v.size.width > 0 ? (p.x - v.origin.x) / v.size.width : 0;
  const float y = v.size.height > 0 ? (p.y - v.origin.y) / v.size.height : 0;
  // y is flipped here: with a 1136x640 viewport at (72, 0) and a design of the same size, (640,
  // 160) gives fractions 0.5 and 0.25, so (568, 480).
  return {x * design.width, (1 - y) * design.height};
}

Rect fitFrame(Size window, float minAspect, float maxAspect) {
  Size frame = window;
  if (window.width > 0 && window.height > 0) {
    const float aspect = window.width / window.height;
    if (aspect > maxAspect) {
      // A 1280x640 window with a maximum of 16/9 gets a frame 1137 wide, placed at x 71.
      frame.width = std::max(1.0f, std::floor(window.height * maxAspect));
    } else if (aspect < minAspect) {
      frame.height = std::max(1.0f, std::floor(window.width / minAspect));
    }
  }
  return {{std::floor((window.width - frame.width) / 2), std::floor((window.height - frame.height) / 2)}, frame};
}

void TouchMap::began(std::int64_t key, Vec2 at) {
  if (auto it = ids_.find(key); it != ids_.end()) {
    events_.touchCancelled(it->second, at);
    ids_.erase(it);
  }
  int id = 0;
  if (key != kMouse) {
    id = next_++;
    // Wraps to 1, since 0 is the mouse's.
    if (next_ > 1000000) next_ = 1;
  }
  ids_[key] = id;
  events_.touchBegan(id, at);
}

void TouchMap::moved(std::int64_t key, Vec2 at) {
  if (auto it = ids_.find(key); it != ids_.end()) events_.touchMoved(it->second, at);
}

void TouchMap::ended(std::int64_t key, Vec2 at) { finish(key, at, false); }

void TouchMap::cancelled(std::int64_t key, Vec2 at) { finish(key, at, true); }

void TouchMap::finish(std::int64_t key, Vec2 at, bool cancelled) {
  auto it = ids_.find(key);
  if (it == ids_.end()) return;
  const int id = it->second;
  // Erased before the event goes out, so a listener already finds the key up.
  ids_.erase(it);
  if (cancelled) {
    events_.touchCancelled(id, at);
  } else {
    events_.touchEnded(id, at);
  }
}

}  // namespace hz
