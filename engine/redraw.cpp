#include "engine/redraw.h"

#include <cstring>
#include <utility>

namespace hz {

bool sameDrawList(const DrawList& a, const DrawList& b) {
  if (a.designSize != b.designSize || a.depthTest != b.depthTest || a.quads.size() != b.quads.size()) return false;
  return a.quads.empty() || std::memcmp(a.quads.data(), b.quads.data(), a.quads.size() * sizeof(DrawQuad)) == 0;
}

bool Redraw::due() {
  ++ticked_;
  return always_ || stale_ || !sameDrawList(next_, shown_);
}

void Redraw::drawn() {
  ++drawn_;
  stale_ = false;
  // The list drawn becomes the one on screen; the old one's storage is reused for the next frame.
  std::swap(next_, shown_);
}

}  // namespace hz
