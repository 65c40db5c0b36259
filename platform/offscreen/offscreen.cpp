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

OffscreenRenderer::OffscreenRenderer(Headless& platform, std::string* error, RendererOptions options,
                                     bool drawEveryFrame)
    : platform_(platform) {
  // The same rasteriser on every machine, so screenshots compare with the committed references.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = std::string("cannot start SDL's offscreen video: ") + SDL_GetError();
    return;
  }
  // The window only carries the context; frames are drawn into framebuffers of the frame size, which
  // follow the frame size whatever the offscreen driver does with its surface.
  window_ = GlWindow::open(platform.app().description().title.c_str(), {16, 16}, SDL_WINDOW_HIDDEN,
                           platform.pixelFormat(), error);
  if (!window_) return;
  if (!bind(screen_) || !bind(capture_)) {
    *error = "cannot make an offscreen framebuffer of the frame size";
    return;
  }
  auto renderer = std::make_unique<GlesRenderer>(platform.engine().pictures(), options);
  if (!renderer->init(error)) return;
  renderer_ = std::move(renderer);
  redraw_.setAlways(drawEveryFrame);

  Automation& a = platform.engine().automation();
  a.setFrameRunner([this] {
    platform_.frame();
    present();
  });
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
    writeRenderStats(out, renderer_->stats(), redraw_);
  });
}

OffscreenRenderer::~OffscreenRenderer() {
  if (renderer_) {
    Automation& a = platform_.engine().automation();
    a.setFrameRunner([p = &platform_] { p->frame(); });
    auto gone = [](const std::vector<std::string>&, JsonWriter&) {
      throw Automation::CommandError{"no renderer"};
    };
    a.addCommand("screenshot", gone);
    a.addCommand("renderstats", gone);
  }
  renderer_.reset();
  if (window_) {
    deleteFramebuffer(screen_);
    deleteFramebuffer(capture_);
  }
  window_.reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool OffscreenRenderer::bind(Framebuffer& t) {
  // The frame size is the platform's; the framebuffer follows it should a test change it.
  const Size frame = platform_.engine().frameSize();
  const int width = static_cast<int>(frame.width), height = static_cast<int>(frame.height);
  // A screen of a new size has lost its picture.
  if (&t == &screen_ && (width != t.width || height != t.height)) redraw_.invalidate();
  return bindFramebuffer(t, width, height);
}

void OffscreenRenderer::present() {
  if (!bind(screen_)) return;
  platform_.engine().buildDrawList(redraw_.next());
  if (!redraw_.due()) return;
  if (const DrawList* before = redraw_.onScreen()) {
    renderer_->render(redraw_.next(), screen_.width, screen_.height, *before);
  } else {
    renderer_->render(redraw_.next(), screen_.width, screen_.height);
  }
  redraw_.drawn();
}

Image OffscreenRenderer::read(Framebuffer& t) { return renderer_->readPixels(t.width, t.height); }

Image OffscreenRenderer::capture() {
  if (!bind(capture_)) return {};
  platform_.engine().buildDrawList(list_);
  renderer_->render(list_, capture_.width, capture_.height);
  return read(capture_);
}

Image OffscreenRenderer::shown() {
  if (!bind(screen_)) return {};
  return read(screen_);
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
  bool render = false, everyFrame = false;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::string_view(argv[i]) == "--render") {
      render = true;
    } else if (i > 0 && std::string_view(argv[i]) == "--draw-every-frame") {
      everyFrame = true;
    } else {
      rest.push_back(argv[i]);
    }
  }
  HeadlessOptions options;
  options.assets = std::move(defaultAssets);
  std::ifstream file;
  const DriverUsage usage{"[--render [--draw-every-frame]] ",
                          "  --render         also draw the frames offscreen (each only when its picture changed);\n"
                          "                   adds screenshot FILE and renderstats\n"
                          "  --draw-every-frame  with --render, draw every frame (for comparison)\n"};
  int status = 0;
  if (!prepareHeadlessDriver(static_cast<int>(rest.size()), rest.data(), &options, &file, usage, &status)) {
    return status;
  }
  if (everyFrame && !render) {
    std::fprintf(stderr, "howzat-headless: --draw-every-frame needs --render\n");
    return 2;
  }
  if (!render) {
    Headless platform(options, std::move(app));
    serveHeadless(platform, file);
    return 0;
  }
  std::string error;
  {
    Headless platform(options, std::move(app));
    OffscreenRenderer renderer(platform, &error, {}, everyFrame);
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
