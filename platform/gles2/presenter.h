// The presenter: draws a changed frame onto the backend's surface the cheapest way the surface allows,
// through the GLES2 renderer, and counts what it drew.
//
//   hz::Presenter presenter(engine.pictures(), hz::Surface::LosesPicture);   // with the context current
//   if (!presenter.init(&error)) fail(error);
//   if (const hz::DrawList* list = step.changed()) {
//     presenter.draw(*list, step.redraw(), drawable, frame, description.backdrop);
//     swapBuffers();
//     step.drawn();
//   }
//
// A surface that keeps its picture after a present (EGL's preserved swap, an offscreen framebuffer,
// a WebGL canvas with a preserved drawing buffer) is drawn again only where the frame changed. One
// whose picture is gone after each present (a GLX window) is drawn through a picture the renderer
// keeps, then copied whole; every frame is drawn whole when every frame is drawn (Redraw::always()).
// init() may be called again on a restored context: the renderer is made anew.
#pragma once

#include <memory>
#include <string>

#include "engine/drawlist.h"
#include "engine/geometry.h"
#include "engine/redraw.h"
#include "platform/gles2/gles2.h"

namespace hz {

class Pictures;

enum class Surface { KeepsPicture, LosesPicture };

class Presenter {
 public:
  Presenter(Pictures& pictures, Surface surface, RendererOptions options = {});
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Makes the renderer for the current context; false and *error when it cannot.
  bool init(std::string* error);
  bool ready() const { return renderer_ != nullptr; }
  // Draws `list` onto the bound surface of `drawable` pixels, the game in `frame` and `band` around it;
  // `redraw` tells what the surface shows now.
  void draw(const DrawList& list, const Redraw& redraw, Size drawable, Rect frame, Color4 band);
  // The same with the game over the whole surface.
  void draw(const DrawList& list, const Redraw& redraw, Size drawable);
  // Ahead of the first draw of `list` over the whole surface: its atlas page made, its pictures'
  // places kept (GlesRenderer::prepare).
  void prepare(const DrawList& list, Size drawable) {
    renderer_->prepare(list, static_cast<int>(drawable.width), static_cast<int>(drawable.height));
  }

  Surface surface() const { return surface_; }
  const RenderStats& stats() const { return renderer_->stats(); }
  // Frames drawn only where they changed (onto the surface, or into the kept picture).
  long long drawnInPart() const { return drawnInPart_; }
  GlesRenderer& renderer() { return *renderer_; }

 private:
  Pictures& pictures_;
  Surface surface_;
  RendererOptions options_;
  std::unique_ptr<GlesRenderer> renderer_;
  long long drawnInPart_ = 0;
};

}  // namespace hz
