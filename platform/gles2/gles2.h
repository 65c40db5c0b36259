// The GLES2 renderer shared by the desktop, offscreen and web platforms: it turns the engine's draw list
// into batches of textured quads. Pictures and glyphs share texture atlas pages (packed with
// stb_rect_pack), so a screen draws in as many calls as the pages it touches, whatever mix of sprites,
// text and flat colours it holds. Pages nothing has been drawn from for a while are freed.
//
//   hz::GlesRenderer renderer(engine.pictures());   // with a GLES2 context current
//   if (!renderer.init(&error)) ...
//   engine.buildDrawList(list);
//   renderer.render(list, drawableWidth, drawableHeight);
//   renderer.stats().drawCalls;
//
// The design space is stretched onto the whole drawable (exact fit), from the size passed to each
// render() call, so a resize needs nothing else. Glyphs are rasterised with stb_truetype at the size
// they have on the drawable (the label's size times the design-to-drawable scale, per axis) and cached.
// Colours are premultiplied on the way in, so alpha and additive quads share one blend state and one
// batch. The context must stay current for the renderer's whole life, its destructor included.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "engine/drawlist.h"
#include "engine/image.h"
#include "engine/redraw.h"

namespace hz {

class Pictures;

struct RendererOptions {
  // Side of an atlas page, capped by the context's largest texture. A picture larger than a page
  // gets a texture of exactly its own size. One page holds a whole screen, so it draws in one call.
  int pageSize = 2048;
  int maxPages = 8;  // pages and own textures; beyond this the atlases are emptied and refilled on demand
  // renderKept() copies its picture with a framebuffer blit where the context has one (OpenGL ES 3);
  // off, it draws it as a textured quad, as on OpenGL ES 2.
  bool blitKeptPicture = true;
};

// A framebuffer with a colour texture and a depth buffer, as a window has: the kept picture's (its
// depth buffer only once a list asks for the depth test), the offscreen screen's. Its GL names are
// made on the first bind and deleted by deleteFramebuffer(), both with the context current.
struct Framebuffer {
  unsigned framebuffer = 0, colour = 0, depth = 0;
  int width = 0, height = 0;
};
// Makes `fb` width x height (a new size loses its picture) and binds it, with a depth buffer when
// `depth` asks for one or it already has one; false when the GL cannot make it complete (it is then
// made again on the next bind).
bool bindFramebuffer(Framebuffer& fb, int width, int height, bool depth = true);
void deleteFramebuffer(Framebuffer& fb);

// A program of the two shaders' sources, with the attributes named at locations 0, 1, 2... in turn;
// 0 and *error when it cannot be made, naming the program (`name`) and the shader that did not compile
// with its log, or the link's log. Only the link's status is read when all is well: a status read
// waits for the GPU to get that far, and one after each compile would wait for each in turn.
unsigned linkProgram(std::string_view name, const char* vertex, const char* fragment,
                     std::initializer_list<const char*> attributes, std::string* error);

class GlesRenderer {
 public:
  explicit GlesRenderer(Pictures& pictures, RendererOptions options = {});
  ~GlesRenderer();
  GlesRenderer(const GlesRenderer&) = delete;
  GlesRenderer& operator=(const GlesRenderer&) = delete;

  // Compiles the shader and makes the buffers; false and *error when the context cannot.
  bool init(std::string* error);
  // Clears to black and draws the list onto a drawable of the given pixel size.
  void render(const DrawList& list, int drawableWidth, int drawableHeight);
  // What render() of the list onto the whole drawable does first where no atlas page is alive (the
  // first frame): the page its pictures and glyphs need is made and their places in it kept, until
  // the next render(). A platform that has its first frame's list before its pictures' pixels does
  // it ahead of that frame. True when it made a page.
  bool prepare(const DrawList& list, int drawableWidth, int drawableHeight);
  // Draws the list into `frame` (drawable pixels, origin top-left) and fills the rest of the drawable
  // with `band`.
  void render(const DrawList& list, int drawableWidth, int drawableHeight, Rect frame, Color4 band);
  // Draws the list onto the bound framebuffer, which holds the picture render() drew of `before` on a
  // drawable of the same size (with the same frame and band): only the pixels where the two can
  // differ are cleared and drawn again, every quad clipped to their bounding box, which leaves the
  // same picture as drawing it whole. Where nothing that shows differs, nothing is drawn.
  void render(const DrawList& list, int drawableWidth, int drawableHeight, const DrawList& before);
  void render(const DrawList& list, int drawableWidth, int drawableHeight, Rect frame, Color4 band,
              const DrawList& before);
  // Draws the list as render() with a frame and band does onto the bound framebuffer (a window's,
  // whose picture is gone after each present), through a picture the renderer keeps of the
  // drawable's size: there only the box where the list differs from the one the last call drew is
  // drawn again, then the kept picture is copied onto the bound framebuffer whole. A change over more
  // than half of the drawable, and any other drawable size, frame or band, is drawn straight onto the
  // bound framebuffer, whole, as render() does: it costs no copy. True when the frame was drawn in
  // part.
  bool renderKept(const DrawList& list, int drawableWidth, int drawableHeight, Rect frame, Color4 band);
  const RenderStats& stats() const;
  // The drawable's pixels, rows top to bottom.
  Image readPixels(int width, int height) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hz
