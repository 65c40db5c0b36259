#include "platform/offscreen/offscreen.h"

#include <GLES2/gl2.h>
#include <SDL.h>
#include <stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <vector>

#include "engine/automation.h"
#include "engine/json.h"
#include "platform/runner/options.h"
#include "platform/sdl/gl_window.h"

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
  // The window only carries the context; frames are drawn into framebuffers of the screen's size,
  // which follow it whatever the offscreen driver does with its surface.
  window_ = GlWindow::open(platform.runner().description().title.c_str(), {16, 16}, SDL_WINDOW_HIDDEN,
                           platform.pixelFormat(), error);
  if (!window_) return;
  if (!bind(screen_) || !bind(capture_)) {
    *error = "cannot make an offscreen framebuffer of the frame size";
    return;
  }
  // The screen is a framebuffer: it keeps its picture between frames.
  auto presenter = std::make_unique<Presenter>(platform.engine().pictures(), Surface::KeepsPicture, options);
  if (!presenter->init(error)) return;
  presenter_ = std::move(presenter);
  redraw_.setAlways(drawEveryFrame);

  Automation& a = platform.engine().automation();
  a.setFrameRunner([this] {
    platform_.frame();
    present();
  });
  a.addCommand("screenshot", Automation::ReadsOnly, [this](const std::vector<std::string>& args, JsonWriter& out) {
    if (args.size() != 2) throw Automation::CommandError{"screenshot needs a file name"};
    const Image img = capture();
    std::string why;
    if (!writePng(args[1], img, &why)) throw Automation::CommandError{Automation::echo(why)};
    out.key("file").value(args[1]);
    out.key("width").value(img.width);
    out.key("height").value(img.height);
  });
  // The figures of drawing the current frame whole.
  platform.runner().addRenderStats(
      [this]() -> const RenderStats& {
        capture();
        return presenter_->stats();
      },
      redraw_);
}

OffscreenRenderer::~OffscreenRenderer() {
  if (ok()) {
    Automation& a = platform_.engine().automation();
    a.setFrameRunner([p = &platform_] { p->frame(); });
    auto gone = [](const std::vector<std::string>&, JsonWriter&) {
      throw Automation::CommandError{"no renderer"};
    };
    a.addCommand("screenshot", Automation::ReadsOnly, gone);
    a.addCommand("renderstats", Automation::ReadsOnly, gone);
  }
  presenter_.reset();
  if (window_) {
    deleteFramebuffer(screen_);
    deleteFramebuffer(capture_);
  }
  window_.reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void OffscreenRenderer::setWindow(Size window) {
  windowSize_ = window;
  platform_.engine().setFrameSize(frame().size);
}

Size OffscreenRenderer::screen() const { return windowSize_ ? *windowSize_ : platform_.engine().frameSize(); }

Rect OffscreenRenderer::frame() const {
  return windowSize_ ? platform_.runner().frameIn(*windowSize_) : Rect{{0, 0}, screen()};
}

bool OffscreenRenderer::bind(Framebuffer& t) {
  // The screen follows the frame size should a test change it.
  const Size size = screen();
  const int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
  // A screen of a new size has lost its picture.
  if (&t == &screen_ && (width != t.width || height != t.height)) redraw_.invalidate();
  return bindFramebuffer(t, width, height);
}

void OffscreenRenderer::present() {
  if (!bind(screen_)) return;
  platform_.engine().buildDrawList(redraw_.next());
  if (!redraw_.due()) return;
  presenter_->draw(redraw_.next(), redraw_, screen(), frame(), platform_.runner().description().backdrop);
  redraw_.drawn();
}

Image OffscreenRenderer::read(Framebuffer& t) { return presenter_->renderer().readPixels(t.width, t.height); }

Image OffscreenRenderer::capture() {
  if (!bind(capture_)) return {};
  platform_.engine().buildDrawList(list_);
  presenter_->renderer().render(list_, capture_.width, capture_.height, frame(), platform_.runner().description().backdrop);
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
  ProgramOptions options;
  options.assets = std::move(defaultAssets);
  std::ifstream script;
  int status = 0;
  if (!prepareProgram(kHeadlessProgram, argc, argv, &options, &script, &status)) return status;
  std::istream& in = script.is_open() ? static_cast<std::istream&>(script) : std::cin;
  std::string error;
  {
    Headless platform(headlessOptions(options), std::move(app));
    std::unique_ptr<OffscreenRenderer> renderer;
    if (options.render) {
      renderer = std::make_unique<OffscreenRenderer>(platform, &error, RendererOptions{}, options.drawEveryFrame);
      if (!renderer->ok()) {
        std::fprintf(stderr, "%s: --render: %s\n", kHeadlessProgram.name, error.c_str());
        status = 1;
      } else {
        renderer->setWindow(options.window);
      }
    } else {
      // The frame a window of that size would show.
      platform.engine().setFrameSize(platform.runner().frameIn(options.window).size);
    }
    if (status == 0) {
      platform.launch();
      if (!platform.run(in, std::cout)) {
        std::fprintf(stderr, "%s: a reply could not be written to stdout (%s)\n", kHeadlessProgram.name,
                     std::strerror(errno));
        status = 1;
      }
    }
  }
  if (options.render) SDL_Quit();
  return status;
}

}  // namespace hz
