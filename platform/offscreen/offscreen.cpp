#include "platform/offscreen/offscreen.h"

#include <GLES2/gl2.h>
#include <SDL.h>
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

#include "engine/automation.h"
#include "engine/json.h"
#include "platform/desktop/gl_window.h"

namespace hz {

OffscreenRenderer::OffscreenRenderer(Headless& platform, std::string* error, RendererOptions options)
    : platform_(platform) {
  // The same rasteriser on every machine, so screenshots compare with the committed references.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = std::string("cannot start SDL's offscreen video: ") + SDL_GetError();
    return;
  }
  // The window only carries the context; frames are drawn into a framebuffer of the frame size, which
  // follows the frame size whatever the offscreen driver does with its surface.
  window_ = GlWindow::open(platform.app().description().title.c_str(), {16, 16}, SDL_WINDOW_HIDDEN,
                           platform.pixelFormat(), error);
  if (!window_) return;
  glGenFramebuffers(1, &framebuffer_);
  glGenTextures(1, &colour_);
  glGenRenderbuffers(1, &depth_);
  if (!resize(platform.engine().frameSize())) {
    *error = "cannot make an offscreen framebuffer of the frame size";
    return;
  }
  auto renderer = std::make_unique<GlesRenderer>(platform.engine().pictures(), options);
  if (!renderer->init(error)) return;
  renderer_ = std::move(renderer);

  Automation& a = platform.engine().automation();
  a.addCommand("screenshot", [this](const std::vector<std::string>& args, JsonWriter& out) {
    if (args.size() != 2) throw Automation::CommandError{"screenshot needs a file name"};
    const Image img = capture();
    std::string why;
    if (!writePng(args[1], img, &why)) throw Automation::CommandError{Automation::echo(why)};
    out.key("file").value(args[1]);
    out.key("width").value(img.width);
    out.key("height").value(img.height);
  });
  a.addCommand("renderstats", [this](const std::vector<std::string>&, JsonWriter& out) {
    capture();
    const RenderStats& s = renderer_->stats();
    out.key("drawCalls").value(s.drawCalls);
    out.key("quads").value(s.quads);
    out.key("pages").value(s.pages);
    out.key("uploads").value(s.uploads);
  });
}

OffscreenRenderer::~OffscreenRenderer() {
  if (renderer_) {
    auto gone = [](const std::vector<std::string>&, JsonWriter&) {
      throw Automation::CommandError{"no renderer"};
    };
    platform_.engine().automation().addCommand("screenshot", gone);
    platform_.engine().automation().addCommand("renderstats", gone);
  }
  renderer_.reset();
  if (window_) {
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &colour_);
    glDeleteRenderbuffers(1, &depth_);
  }
  window_.reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool OffscreenRenderer::resize(Size frame) {
  width_ = static_cast<int>(frame.width);
  height_ = static_cast<int>(frame.height);
  glBindTexture(GL_TEXTURE_2D, colour_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
  // A depth buffer as a window has, for a game that draws with the depth test.
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width_, height_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

Image OffscreenRenderer::capture() {
  // The frame size is the platform's; the framebuffer follows it should a test change it.
  const Size frame = platform_.engine().frameSize();
  if (static_cast<int>(frame.width) != width_ || static_cast<int>(frame.height) != height_) {
    if (!resize(frame)) return {};
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  platform_.engine().buildDrawList(list_);
  renderer_->render(list_, width_, height_);
  return renderer_->readPixels(width_, height_);
}

bool writePng(const std::string& path, const Image& image, std::string* error) {
  if (image.empty()) {
    *error = "nothing to write to " + path;
    return false;
  }
  if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

int runRenderingDriver(int argc, char** argv, std::unique_ptr<Application> app, std::string defaultAssets) {
  std::vector<char*> rest;
  bool render = false;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::string_view(argv[i]) == "--render") {
      render = true;
    } else {
      rest.push_back(argv[i]);
    }
  }
  HeadlessOptions options;
  options.assets = std::move(defaultAssets);
  std::ifstream file;
  const DriverUsage usage{"[--render] ",
                          "  --render         also draw every frame offscreen; adds screenshot FILE and "
                          "renderstats\n"};
  int status = 0;
  if (!prepareHeadlessDriver(static_cast<int>(rest.size()), rest.data(), &options, &file, usage, &status)) {
    return status;
  }
  if (!render) {
    Headless platform(options, std::move(app));
    serveHeadless(platform, file);
    return 0;
  }
  std::string error;
  {
    Headless platform(options, std::move(app));
    OffscreenRenderer renderer(platform, &error);
    if (!renderer.ok()) {
      std::fprintf(stderr, "howzat-headless: --render: %s\n", error.c_str());
      status = 1;
    } else {
      serveHeadless(platform, file);
    }
  }
  SDL_Quit();
  return status;
}

}  // namespace hz
