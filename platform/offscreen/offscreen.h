// Offscreen rendering for the headless driver: the same game drawn by the GLES2 renderer into a window
// of SDL's offscreen video driver (EGL with Mesa's software rasteriser, no display server), and the
// protocol commands that look at the picture.
//
//   howzat-headless --render [headless options]     // runRenderingDriver(argc, argv, app, assets)
//   screenshot FILE     -> {"ok":true,"file":FILE,"width":W,"height":H}   PNG of the current frame
//   renderstats         -> {"ok":true,"drawCalls":…,"quads":…,"pages":…,"uploads":…}
//
// The picture is drawn from the engine's draw list when asked for, at the frame size, so it shows the
// frame the last step ended on. Tests use OffscreenRenderer directly on a Headless platform.
#pragma once

#include <memory>
#include <string>

#include "engine/image.h"
#include "platform/gles2/gles2.h"
#include "platform/headless/headless.h"

namespace hz {

class GlWindow;

class OffscreenRenderer {
 public:
  // Starts SDL's offscreen video (software GL unless LIBGL_ALWAYS_SOFTWARE is already set) and a
  // context of the platform's frame size, and adds the commands above to its automation.
  // ok() is false (and *error says why) when no context can be made.
  OffscreenRenderer(Headless& platform, std::string* error, RendererOptions options = {});
  ~OffscreenRenderer();
  OffscreenRenderer(const OffscreenRenderer&) = delete;
  OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

  bool ok() const { return renderer_ != nullptr; }
  // Draws the current frame and reads it back, rows top to bottom.
  Image capture();
  const RenderStats& stats() const { return renderer_->stats(); }

 private:
  bool resize(Size frame);

  Headless& platform_;
  std::unique_ptr<GlWindow> window_;
  std::unique_ptr<GlesRenderer> renderer_;
  DrawList list_;
  unsigned framebuffer_ = 0, colour_ = 0, depth_ = 0;
  int width_ = 0, height_ = 0;
};

// Writes RGBA pixels (rows top to bottom) as a PNG; false and *error on failure.
bool writePng(const std::string& path, const Image& image, std::string* error);

// howzat-headless: with --render among the arguments the game is also drawn (see above); without it,
// exactly the plain headless driver.
int runRenderingDriver(int argc, char** argv, std::unique_ptr<Application> app, std::string defaultAssets);

}  // namespace hz
