// Offscreen rendering for the headless driver: the same game drawn by the GLES2 renderer into a window
// of SDL's offscreen video driver (EGL with Mesa's software rasteriser, no display server), and the
// protocol commands that look at the picture.
//
//   howzat-headless --render [--draw-every-frame] [headless options]   // runRenderingDriver(...)
//   screenshot FILE     -> {"ok":true,"file":FILE,"width":W,"height":H}   PNG of the current frame
//   renderstats         -> {"ok":true,"drawCalls":…,"quads":…,"pages":…,"uploads":…,"textureBytes":…,
//                           "framesDrawn":…,"framesTicked":…}
//
// Every frame the platform runs is drawn into an offscreen framebuffer of the frame size, the
// "screen", as a window would show it, unless its draw list is the same as the one last drawn (see
// engine/redraw.h): then the screen keeps its picture. `screenshot` and `renderstats` draw the
// current frame afresh into a framebuffer of their own, whatever the frames did, and leave the screen
// alone. The screen is the frame's size, or the window's (setWindow()), where the frame keeps the shape
// the application's description allows and bands of its backdrop fill the rest. Tests use
// OffscreenRenderer directly on a Headless platform.
#pragma once

#include <memory>
#include <string>

#include <optional>

#include "engine/image.h"
#include "engine/redraw.h"
#include "platform/gles2/presenter.h"
#include "platform/headless/headless.h"

namespace hz {

class GlWindow;

class OffscreenRenderer {
 public:
  // Starts SDL's offscreen video (software GL unless LIBGL_ALWAYS_SOFTWARE is already set) and a
  // context of the platform's frame size, and adds the commands above to its automation.
  // ok() is false (and *error says why) when no context can be made.
  OffscreenRenderer(Headless& platform, std::string* error, RendererOptions options = {}, bool drawEveryFrame = false);
  ~OffscreenRenderer();
  OffscreenRenderer(const OffscreenRenderer&) = delete;
  OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

  bool ok() const { return presenter_ && presenter_->ready(); }
  // The screen is a window of this size, the game's frame fitted into it; the engine's frame size
  // follows. Before the application launches, so that it lays out the frame it will show.
  void setWindow(Size window);
  // Draws the current frame afresh (not on the screen) and reads it back, rows top to bottom.
  Image capture();
  // The screen's picture as the frames left it, rows top to bottom.
  Image shown();
  // The figures of the last draw (a frame's or a capture's).
  const RenderStats& stats() const { return presenter_->stats(); }
  const Redraw& redraw() const { return redraw_; }

 private:
  // The frame just run, drawn onto the screen if its picture changed.
  void present();
  // The screen's size: the window's, or the frame's.
  Size screen() const;
  Rect frame() const;
  // Makes `t` the screen's size and binds it; false when it cannot be made.
  bool bind(Framebuffer& t);
  Image read(Framebuffer& t);

  Headless& platform_;
  std::unique_ptr<GlWindow> window_;
  std::unique_ptr<Presenter> presenter_;
  std::optional<Size> windowSize_;
  Redraw redraw_;
  DrawList list_;
  Framebuffer screen_, capture_;
};

// Writes RGBA pixels (rows top to bottom) as a PNG; false and *error on failure.
bool writePng(const std::string& path, const Image& image, std::string* error);

// howzat-headless: with --render among the arguments the game is also drawn (see above); without it,
// exactly the plain headless driver.
int runRenderingDriver(int argc, char** argv, std::unique_ptr<Application> app, std::string defaultAssets);

}  // namespace hz
