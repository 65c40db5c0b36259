// An SDL window with a GLES 2 context, shared by the desktop game and the offscreen renderer.
//
//   SDL_Init(SDL_INIT_VIDEO);
//   std::string error;
//   auto win = hz::GlWindow::open("Howzat", {1136, 640}, SDL_WINDOW_RESIZABLE, app.pixelFormat(), &error);
//   hz::Size px = win->drawableSize();     // pixels, which may exceed the window size on a HiDPI screen
//   SDL_GL_SwapWindow(win->window());
//   win->keepsBackBuffer();                 // the picture drawn is still there after the swap
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/application.h"
#include "engine/geometry.h"

namespace hz {

class GlWindow {
 public:
  // nullptr and *error when SDL cannot make the window or a GLES 2 context for it.
  static std::unique_ptr<GlWindow> open(const char* title, Size size, Uint32 flags, const PixelFormat& format,
                                        std::string* error);
  ~GlWindow();
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  SDL_Window* window() const { return window_; }
  Size windowSize() const;
  Size drawableSize() const;
  // Whether the back buffer keeps its picture across a swap (EGL's preserved swap, asked for when the
  // window is made on EGL), so that a frame can be drawn onto it only where it changed. False when it
  // is not promised (GLX, as SDL uses on X11, promises nothing of the kind).
  bool keepsBackBuffer() const { return keepsBackBuffer_; }

 private:
  GlWindow() = default;
  void keepBackBuffer();
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool keepsBackBuffer_ = false;
};

}  // namespace hz
