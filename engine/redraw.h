// Draw only when the picture changes. Each frame the backend builds the frame's draw list into
// next(); due() says whether it must be drawn: when it differs, byte for byte, from the list last
// drawn, or when the picture on screen was lost or spoiled since (invalidate(): the first frame, a
// window exposed or resized, a restored context, a return from the background). After drawing and
// presenting it, drawn() makes it the list on screen. A frame that is not due is neither drawn nor
// presented: the screen keeps the picture it has, which is the same. A frame that is due need only be
// drawn where it differs from onScreen(), when the backend keeps the picture (platform/gles2).
//
//   hz::Redraw redraw;
//   engine.tick(dt);
//   engine.buildDrawList(redraw.next());
//   if (redraw.due()) {
//     renderer.render(redraw.next(), width, height);
//     present();
//     redraw.drawn();
//   }
//
// The engine culls quads that cannot show before they reach the list (engine.h), so an animation
// wholly off screen or wholly transparent changes nothing here. setAlways(true) makes every frame due,
// for comparison.
#pragma once

#include <cstdint>

#include "engine/drawlist.h"

namespace hz {

class JsonWriter;

// The figures of a renderer's last draw.
struct RenderStats {
  int drawCalls = 0;
  int quads = 0;
  int uploads = 0;   // pictures and glyphs put into an atlas this frame
  int pages = 0;     // atlas pages alive
  int resets = 0;    // times the atlases were full and started over (since init)
  long long textureBytes = 0;  // memory of the pages alive
};

class Redraw {
 public:
  // The list of the frame being made.
  DrawList& next() { return next_; }
  // The list on screen (empty before the first draw).
  const DrawList& shown() const { return shown_; }
  // The list whose picture the screen holds, so that only what differs from it need be drawn again;
  // null when the picture is gone or spoiled, or when every frame is drawn whole.
  const DrawList* onScreen() const { return stale_ || always_ ? nullptr : &shown_; }

  // Once per frame, after next() is built: whether to draw it. Counts the frame as ticked.
  bool due();
  // The frame was drawn and presented.
  void drawn();
  // The picture on screen is gone or spoiled: the next frame is drawn whatever its list.
  void invalidate() { stale_ = true; }
  // Every frame is due (drawing as if nothing were ever the same).
  void setAlways(bool on) { always_ = on; }
  bool always() const { return always_; }

  // Frames seen by due() and frames drawn, since the start.
  std::uint64_t framesTicked() const { return ticked_; }
  std::uint64_t framesDrawn() const { return drawn_; }

 private:
  DrawList next_, shown_;
  bool stale_ = true;
  bool always_ = false;
  std::uint64_t ticked_ = 0, drawn_ = 0;
};

// Whether two lists draw the same picture: the same design size and depth test, and the same quads,
// byte for byte.
bool sameDrawList(const DrawList& a, const DrawList& b);

// The members of a `renderstats` reply: the figures of the last draw, and the frames drawn and ticked.
void writeRenderStats(JsonWriter& out, const RenderStats& stats, const Redraw& frames);

}  // namespace hz
