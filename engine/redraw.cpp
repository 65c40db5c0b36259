/*
 * Decides whether a frame needs drawing by comparing the list just built with the one last drawn,
 * and reports the frame counts with the renderer's figures.
 */
#include "engine/redraw.h"

#include <cstring>
#include <utility>

#include "engine/json.h"

namespace hz {

bool sameDrawList(const DrawList& a, const DrawList& b) {
  if (a.designSize != b.designSize || a.depthTest != b.depthTest || a.quads.size() != b.quads.size()) return false;
  // Equal counts, checked above, bound the read; empty lists skip memcmp since data() may be null.
  return a.quads.empty() || std::memcmp(a.quads.data(), b.quads.data(), a.quads.size() * sizeof(DrawQuad)) == 0;
}

bool Redraw::due() {
  ++ticked_;
  return always_ || stale_ || !sameDrawList(next_, shown_);
}

void Redraw::drawn() {
  ++drawn_;
  // Cleared only here, so after invalidate() frames stay due until one is drawn.
  stale_ = false;
  // The list drawn becomes the one on screen; the old one's storage is reused for the next frame.
  std::swap(next_, shown_);
}

void writeRenderStats(JsonWriter& out, const RenderStats& s, const Redraw& frames) {
  out.key("drawCalls").value(s.drawCalls);
  out.key("quads").value(s.quads);
  out.key("pages").value(s.pages);
  out.key("uploads").value(s.uploads);
  out.key("textureBytes").value(static_cast<double>(s.textureBytes));
  out.key("framesDrawn").value(static_cast<double>(frames.framesDrawn()));
  out.key("framesTicked").value(static_cast<double>(frames.framesTicked()));
}

}  // namespace hz
