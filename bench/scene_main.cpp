// howzat-bench-scene: the benchmark scene (the play screen during the audience poll, see poll_scene.h)
// in an SDL window drawn by the GLES2 renderer, as the desktop game draws, for a fixed number of
// frames of 1/60 s without vsync. It prints "first-frame" once the first frame is presented, then one
// line of figures over the frames after the first:
//
//   howzat-bench-scene [--frames N] [--window WxH] [--assets DIR] [--export-lua FILE] [--screenshot PNG]
//                      [--empty | --one-quad]
//   scene frames=N main_cpu_ms=… total_cpu_ms=… wall_ms=… draw_calls=… quads=… particles=… peak_rss_mb=…
//
// main_cpu_ms is the main thread's CPU time per frame and total_cpu_ms the whole process's, both read
// from /proc (the same way the LÖVE program reads its own). --export-lua writes the scene's layout
// for bench/love/ and exits; --screenshot
// saves the last frame; --empty draws
// nothing (the frame is only cleared and presented), for the window system's and GL's own cost;
// --one-quad builds no scene and draws one small picture (a banknote) in one quad: the floor of a
// program that draws anything textured, the GL's first textured draw included.
#include <SDL.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "bench/poll_scene.h"
#include "core/AppDelegate.h"
#include "core/GameState.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/pictures.h"
#include "platform/sdl/gl_window.h"
#include "platform/gles2/gles2.h"
#include "platform/headless/headless.h"
#include "platform/offscreen/offscreen.h"

#ifndef HOWZAT_DEFAULT_ASSETS
#define HOWZAT_DEFAULT_ASSETS "assets"
#endif

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// utime + stime of a /proc stat file, in seconds.
double statCpu(const std::string& path) {
  const std::string text = readFile(path);
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  // Fields after the command name start at 3; utime is 14, stime 15.
  const char* p = text.c_str() + close + 2;
  for (int field = 3; field < 14; ++field) p = std::strchr(p, ' ') + 1;
  char* end = nullptr;
  const double utime = std::strtod(p, &end);
  const double stime = std::strtod(end, nullptr);
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Peak resident set from /proc/self/status, in MB.
double peakRssMb() {
  const std::string text = readFile("/proc/self/status");
  const std::size_t at = text.find("VmHWM:");
  return at == std::string::npos ? -1 : std::strtod(text.c_str() + at + 6, nullptr) / 1024.0;
}

bool parseWindow(std::string_view s, int* w, int* h) {
  const std::size_t x = s.find('x');
  if (x == std::string_view::npos) return false;
  auto a = std::from_chars(s.data(), s.data() + x, *w);
  auto b = std::from_chars(s.data() + x + 1, s.data() + s.size(), *h);
  return a.ec == std::errc() && b.ec == std::errc() && *w > 0 && *h > 0;
}

}  // namespace

int main(int argc, char** argv) {
  long frames = 600;
  int width = 1136, height = 640;
  std::string assets = HOWZAT_DEFAULT_ASSETS, exportLua, screenshot;
  bool empty = false, oneQuad = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--frames" && hasValue) {
      frames = std::strtol(argv[++i], nullptr, 10);
    } else if (a == "--window" && hasValue && parseWindow(argv[i + 1], &width, &height)) {
      ++i;
    } else if (a == "--assets" && hasValue) {
      assets = argv[++i];
    } else if (a == "--empty") {
      empty = true;
    } else if (a == "--one-quad") {
      oneQuad = true;
    } else if (a == "--screenshot" && hasValue) {
      screenshot = argv[++i];
    } else if (a == "--export-lua" && hasValue) {
      exportLua = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: howzat-bench-scene [--frames N] [--window WxH] [--assets DIR] [--export-lua FILE] "
                   "[--screenshot PNG] [--empty | --one-quad]\n");
      return 2;
    }
  }
  if (frames < 2) frames = 2;

  hz::HeadlessOptions options;
  options.assets = assets;
  options.frame = {static_cast<float>(width), static_cast<float>(height)};
  hz::Headless platform(options, createApplication());
  if (!oneQuad) platform.launch();
  std::optional<bench::PollScene> scene;
  if (!oneQuad) scene.emplace(platform);
  if (scene && !scene->ok()) {
    std::fprintf(stderr, "howzat-bench-scene: %s\n", scene->error().c_str());
    return 1;
  }
  if (!exportLua.empty() && scene) {
    std::ofstream out(exportLua);
    out << scene->luaLayout();
    if (!out) {
      std::fprintf(stderr, "howzat-bench-scene: cannot write %s\n", exportLua.c_str());
      return 1;
    }
    return 0;
  }

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "howzat-bench-scene: cannot start SDL video: %s\n", SDL_GetError());
    return 1;
  }
  int status = 0;
  {
    std::string error;
    auto window = hz::GlWindow::open("Howzat", options.frame, 0, platform.pixelFormat(), &error);
    hz::Engine& engine = platform.engine();
    std::unique_ptr<hz::GlesRenderer> renderer;
    if (window) {
      SDL_GL_SetSwapInterval(0);
      renderer = std::make_unique<hz::GlesRenderer>(engine.pictures());
      if (!renderer->init(&error)) renderer.reset();
    }
    if (!renderer) {
      std::fprintf(stderr, "howzat-bench-scene: %s\n", error.c_str());
      status = 1;
    } else {
      const std::string mainThread = "/proc/self/task/" + std::to_string(getpid()) + "/stat";
      hz::DrawList list;
      long long drawCalls = 0, quads = 0, notes = 0;
      double main0 = 0, total0 = 0;
      auto wall0 = std::chrono::steady_clock::now();
      for (long f = 1; f <= frames; ++f) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        if (scene) scene->keepGoing();
        engine.tick(1.0 / 60);
        if (oneQuad) {
          list.clear();
          list.designSize = {1024, 768};
          const hz::Picture& note = engine.pictures().get("ParticleNote20.png");
          hz::DrawQuad& q = hz::pushQuad(list, hz::Affine::identity(),
                                         {{500, 380}, {static_cast<float>(note.width), static_cast<float>(note.height)}},
                                         {255, 255, 255, 255});
          q.kind = hz::DrawQuad::Kind::Picture;
          q.texture = note.id;
        } else {
          engine.buildDrawList(list);
        }
        if (empty) list.clear();
        const hz::Size px = window->drawableSize();
        renderer->render(list, static_cast<int>(px.width), static_cast<int>(px.height));
        if (f == frames && !screenshot.empty()) {
          std::string why;
          if (!hz::writePng(screenshot, renderer->readPixels(static_cast<int>(px.width), static_cast<int>(px.height)),
                            &why)) {
            std::fprintf(stderr, "howzat-bench-scene: %s\n", why.c_str());
          }
        }
        SDL_GL_SwapWindow(window->window());
        if (f == 1) {
          std::printf("first-frame\n");
          std::fflush(stdout);
          main0 = statCpu(mainThread);
          total0 = statCpu("/proc/self/stat");
          wall0 = std::chrono::steady_clock::now();
        } else {
          drawCalls += renderer->stats().drawCalls;
          quads += renderer->stats().quads;
          notes += scene ? scene->banknotes() : 0;
        }
      }
      const double n = static_cast<double>(frames - 1);
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
      std::printf("scene frames=%ld main_cpu_ms=%.4f total_cpu_ms=%.4f wall_ms=%.4f draw_calls=%.2f quads=%.1f "
                  "particles=%.1f peak_rss_mb=%.1f\n",
                  frames - 1, (statCpu(mainThread) - main0) * 1000 / n, (statCpu("/proc/self/stat") - total0) * 1000 / n,
                  wall * 1000 / n, static_cast<double>(drawCalls) / n, static_cast<double>(quads) / n,
                  static_cast<double>(notes) / n, peakRssMb());
      std::fflush(stdout);
    }
    renderer.reset();
    window.reset();
  }
  SDL_Quit();
  return status;
}
