#include "platform/desktop/desktop.h"

#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <vector>

#include "engine/automation.h"
#include "engine/engine.h"
#include "engine/frame.h"
#include "engine/json.h"
#include "engine/log.h"
#include "engine/options.h"
#include "engine/settings.h"
#include "platform/storage/file_settings.h"
#include "platform/desktop/desktop_host.h"
#include "platform/desktop/gl_window.h"
#include "platform/desktop/mixer_audio.h"
#include "platform/gles2/gles2.h"

namespace hz {

namespace {
// The frame's shapes the layouts are made for (about 5:3), and the backdrop colour of the bands.
constexpr float kMinAspect = 1.6f;
constexpr float kMaxAspect = 16.0f / 9;
constexpr Color4 kBackdrop{18, 6, 31, 255};
}  // namespace

// Events -----------------------------------------------------------------------------------------

DesktopEvents::DesktopEvents(Engine& engine, Application& app)
    : engine_(engine), app_(app), touches_(engine.events()) {}

Vec2 DesktopEvents::design(Vec2 point) const { return map_.toDesign(point, engine_.designSize()); }

void DesktopEvents::enterBackground() {
  if (background_) return;
  background_ = true;
  app_.enteredBackground();
}

void DesktopEvents::enterForeground() {
  if (!background_) return;
  background_ = false;
  app_.enteringForeground();
}

// The keys of the table above the game (engine/keys.h); none with Ctrl, Alt or the system key held.
std::optional<Key> DesktopEvents::keyOf(const SDL_Keysym& k) {
  if (k.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return std::nullopt;
  switch (k.sym) {
    case SDLK_1: case SDLK_KP_1: return Key::One;
    case SDLK_2: case SDLK_KP_2: return Key::Two;
    case SDLK_3: case SDLK_KP_3: return Key::Three;
    case SDLK_4: case SDLK_KP_4: return Key::Four;
    case SDLK_a: return Key::A;
    case SDLK_b: return Key::B;
    case SDLK_c: return Key::C;
    case SDLK_d: return Key::D;
    case SDLK_y: return Key::Y;
    case SDLK_n: return Key::N;
    case SDLK_p: return Key::P;
    case SDLK_ESCAPE: case SDLK_AC_BACK: return Key::Escape;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return (k.mod & KMOD_SHIFT) ? Key::ShiftTab : Key::Tab;
    case SDLK_RETURN: case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_SPACE: return Key::Space;
    default: return std::nullopt;
  }
}

bool DesktopEvents::handle(const SDL_Event& e) {
  const auto mouseAt = [&](int x, int y) { return design({static_cast<float>(x), static_cast<float>(y)}); };
  // A touch starts only inside the game's frame; one that started there is followed into the bands.
  const auto inFrame = [&](float x, float y) { return map_.inViewport({x, y}); };
  switch (e.type) {
    case SDL_QUIT:
      return false;
    case SDL_MOUSEBUTTONDOWN:
      // Touches arrive as finger events; SDL's mouse copies of them would count twice.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (!inFrame(static_cast<float>(e.button.x), static_cast<float>(e.button.y))) break;
      touches_.began(TouchMap::kMouse, mouseAt(e.button.x, e.button.y));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      touches_.moved(TouchMap::kMouse, mouseAt(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      touches_.ended(TouchMap::kMouse, mouseAt(e.button.x, e.button.y));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions are fractions of the window.
      const Size w = map_.window();
      const Vec2 point{e.tfinger.x * w.width, e.tfinger.y * w.height};
      const Vec2 at = design(point);
      const std::int64_t finger = e.tfinger.fingerId;
      if (e.type == SDL_FINGERDOWN) {
        if (inFrame(point.x, point.y)) touches_.began(finger, at);
      } else if (e.type == SDL_FINGERMOTION) {
        touches_.moved(finger, at);
      } else {
        touches_.ended(finger, at);
      }
      break;
    }
    case SDL_KEYDOWN:
      if (e.key.repeat) break;
      if (const std::optional<Key> key = keyOf(e.key.keysym)) engine_.keys().press(*key);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          enterBackground();
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
          enterForeground();
          break;
        default:
          break;
      }
      break;
    case SDL_APP_DIDENTERBACKGROUND:
      enterBackground();
      break;
    case SDL_APP_WILLENTERFOREGROUND:
      enterForeground();
      break;
    default:
      break;
  }
  return true;
}

// Options ----------------------------------------------------------------------------------------

namespace {

bool parseNumber(std::string_view s, long long* out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && p == s.data() + s.size() && *out >= 0;
}

void printUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: howzat [--assets DIR] [--window WxH] [--settings FILE] [--frames N] [--stats] "
               "[--offscreen] [--draw-every-frame] [--script FILE] [--seed N] [--help]\n"
               "  --assets DIR     the asset folder (default: the build's assets)\n"
               "  --window WxH     window size in pixels, W and H from %d to %d (default 1136x640)\n"
               "  --settings FILE  keep the settings in FILE, made when missing (default: settings.txt in\n"
               "                   the user's data folder)\n"
               "  --frames N       quit after N frames, 0 to %lld (default 0: run until closed)\n"
               "  --stats          print frame, draw-call and memory figures to stderr at the end\n"
               "  --offscreen      draw offscreen, without a window or a display\n"
               "  --draw-every-frame  draw and present every frame, also those whose picture did not change\n"
               "                   (for comparison)\n"
               "  --script FILE    play the automation protocol's commands from FILE in the window (replies\n"
               "                   on stdout; frames of exactly 1/60 s, not paced by the clock)\n"
               "  --seed N         the game's random numbers from a generator seeded with N, 0 to 4294967295\n"
               "  --help           print this and exit\n",
               kMinWindowSide, kMaxWindowSide, kMaxDesktopFrames);
}

// Which display variables are missing, for the "no display" message.
std::string missingDisplays() {
  std::string missing;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    if (v && *v) continue;
    missing += missing.empty() ? name : std::string(" and ") + name;
  }
  return missing.empty() ? std::string("no display server answered")
                         : missing + (missing.find(" and ") != std::string::npos ? " are unset" : " is unset");
}

double seconds(Uint64 ticks) { return static_cast<double>(ticks) / static_cast<double>(SDL_GetPerformanceFrequency()); }

double cpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Seconds since the process started, from its start time in /proc (resolution: one clock tick).
double secondsSinceProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  // Field 22 (starttime); fields after the command name start at 3.
  std::size_t pos = close + 2;
  for (int field = 3; field < 22 && pos != std::string::npos; ++field) pos = text.find(' ', pos) + 1;
  const double start = std::strtod(text.c_str() + pos, nullptr) / static_cast<double>(sysconf(_SC_CLK_TCK));
  return cpuSeconds(CLOCK_BOOTTIME) - start;
}

std::string settingsPath(const std::string& dataFolder) {
  char* dir = SDL_GetPrefPath("", dataFolder.c_str());
  if (!dir) {
    log("Settings: no user data folder (%s); settings are kept in memory", SDL_GetError());
    return {};
  }
  std::string path = std::string(dir) + "settings.txt";
  SDL_free(dir);
  return path;
}

}  // namespace

bool showsNoWindow(std::string_view videoDriver) { return videoDriver == "offscreen" || videoDriver == "dummy"; }

bool parseDesktopArgs(int argc, char** argv, DesktopOptions* out, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) {
        *error = std::string(a) + " needs a value";
        return std::nullopt;
      }
      return std::string_view(argv[++i]);
    };
    if (a == "--help" || a == "-h") {
      out->help = true;
    } else if (a == "--offscreen") {
      out->offscreen = true;
    } else if (a == "--assets" || a == "--settings") {
      auto v = value();
      if (!v) return false;
      (a == "--assets" ? out->assets : out->settingsFile) = std::string(*v);
    } else if (a == "--window") {
      auto v = value();
      if (!v) return false;
      if (!parseSizeOption(a, *v, &out->window, error)) return false;
    } else if (a == "--frames") {
      auto v = value();
      if (!v) return false;
      if (!parseNumber(*v, &out->frames) || out->frames > kMaxDesktopFrames) {
        *error = "--frames needs a whole number from 0 to " + std::to_string(kMaxDesktopFrames) + " (got " +
                 std::string(*v) + ")";
        return false;
      }
    } else if (a == "--stats") {
      out->stats = true;
    } else if (a == "--draw-every-frame") {
      out->drawEveryFrame = true;
    } else if (a == "--script") {
      auto v = value();
      if (!v) return false;
      out->script = std::string(*v);
    } else if (a == "--seed") {
      auto v = value();
      if (!v) return false;
      long long n = 0;
      if (!parseNumber(*v, &n) || n > 4294967295LL) {
        *error = "--seed needs a number from 0 to 4294967295";
        return false;
      }
      out->seed = static_cast<std::uint32_t>(n);
    } else {
      *error = "unknown option " + std::string(a);
      return false;
    }
  }
  return true;
}

// The loop ---------------------------------------------------------------------------------------

int runDesktop(int argc, char** argv, std::unique_ptr<Application> app, std::string defaultAssets) {
  DesktopOptions options;
  options.assets = std::move(defaultAssets);
  std::string error;
  if (!parseDesktopArgs(argc, argv, &options, &error)) {
    std::fprintf(stderr, "howzat: %s\n", error.c_str());
    printUsage(stderr);
    return 2;
  }
  if (options.help) {
    printUsage(stdout);
    return 0;
  }
  // Paths named on the command line must be usable; the defaults are not checked, so that a damaged
  // install still starts and logs what it misses.
  bool pathsOk = true;
  for (int i = 1; i < argc && pathsOk; ++i) {
    const std::string_view a = argv[i];
    if (a == "--assets") pathsOk = checkFolderOption(a, options.assets, &error);
    if (a == "--settings") pathsOk = checkWritableFileOption(a, options.settingsFile, &error);
    if (a == "--script") pathsOk = checkReadableFileOption(a, options.script, &error);
  }
  std::ifstream script;
  if (pathsOk && !options.script.empty()) {
    script.open(options.script);
    if (!script) {
      error = "--script " + options.script + ": cannot be read";
      pathsOk = false;
    }
  }
  if (!pathsOk) {
    std::fprintf(stderr, "howzat: %s\n", error.c_str());
    return 2;
  }
  if (options.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "howzat: no display: cannot start SDL video (%s); %s\n", SDL_GetError(),
                 missingDisplays().c_str());
    return 1;
  }
  // Without a display SDL falls back to a driver that shows nothing; a player would wait on no window.
  const char* askedDriver = std::getenv("SDL_VIDEODRIVER");
  const bool offscreenAsked = options.offscreen || (askedDriver && showsNoWindow(askedDriver));
  if (const char* driver = SDL_GetCurrentVideoDriver(); !offscreenAsked && driver && showsNoWindow(driver)) {
    std::fprintf(stderr,
                 "howzat: no display: %s, and SDL's %s video driver shows no window; run it on a desktop or "
                 "under xvfb-run, or give --offscreen to play without a window\n",
                 missingDisplays().c_str(), driver);
    SDL_Quit();
    return 1;
  }
  int status = 0;
  {
    AppDescription description = app->description();
    const PixelFormat format = app->pixelFormat();
    auto window = GlWindow::open(description.title.c_str(), options.window, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI, format,
                                 &error);
    if (!window) {
      std::fprintf(stderr, "howzat: %s\n", error.c_str());
      SDL_Quit();
      return 1;
    }
    // A script's frames are not paced: they follow as fast as they are drawn.
    bool vsync = false;
    if (script.is_open()) {
      SDL_GL_SetSwapInterval(0);
    } else {
      vsync = SDL_GL_SetSwapInterval(1) == 0;
      if (!vsync) log("Display: no vsync (%s); frames are paced by the clock", SDL_GetError());
    }

    EngineConfig config;
    config.assetRoot = options.assets;
    config.frameSize = window->drawableSize();
    config.audio = openMixerAudio(options.assets);
    config.host = std::make_unique<DesktopHost>();
    const std::string settings =
        options.settingsFile.empty() ? settingsPath(description.dataFolder) : options.settingsFile;
    config.app = std::move(description);
    if (!settings.empty()) config.settings = std::make_unique<FileSettingsStorage>(settings);
    std::mt19937 seeded(options.seed.value_or(0));
    if (options.seed) {
      config.random = [&seeded] { return static_cast<std::uint32_t>(seeded()); };
    } else {
      config.random = [] { return static_cast<std::uint32_t>(::arc4random()); };
    }
    auto engine = std::make_unique<Engine>(std::move(config));

    GlesRenderer renderer(engine->pictures());
    if (!renderer.init(&error)) {
      std::fprintf(stderr, "howzat: %s\n", error.c_str());
      status = 1;
    } else if (!app->finishedLaunching()) {
      log("Application did not finish launching");
      status = 1;
    } else {
      DesktopEvents events(*engine, *app);
      // The game's frame keeps its shape in any window; the bands around it show the backdrop.
      Rect gameFrame;
      const auto fit = [&] {
        const Size points = window->windowSize(), px = window->drawableSize();
        events.setWindow(WindowMap(points, fitFrame(points, kMinAspect, kMaxAspect)));
        gameFrame = fitFrame(px, kMinAspect, kMaxAspect);
        engine->setFrameSize(gameFrame.size);
      };
      fit();
      FrameStep step(*engine);
      step.setDrawEveryFrame(options.drawEveryFrame);
      const double interval = engine->frameInterval();
      long long frames = 0, drawnFrames = 0, drawnInPart = 0;
      double firstFrame = -1, gameCpu = 0, processCpu = 0;
      const double processCpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
      long long drawCalls = 0, maxDrawCalls = 0, quads = 0;
      bool running = true;
      // One screen frame at `now` on the frame clock: events, the tick, and the picture if it changed.
      auto frame = [&](double now) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
          if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            fit();
            step.invalidate();
          }
          if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) step.invalidate();
          if (!events.handle(e)) running = false;
        }
        if (!running) return;
        if (events.inBackground()) {
          // Nothing advances while hidden, and the time away is not played on return.
          if (!script.is_open()) SDL_WaitEventTimeout(nullptr, 100);
          step.restart();
          return;
        }
        const double cpu0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID), proc0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        step.tick(now);
        if (const DrawList* list = step.changed()) {
          const Size px = window->drawableSize();
          const int width = static_cast<int>(px.width), height = static_cast<int>(px.height);
          // A window that keeps its picture is drawn again only where the frame changed; any other
          // through a picture the renderer keeps, unless every frame is to be drawn whole.
          if (const DrawList* before = window->keepsBackBuffer() ? step.redraw().onScreen() : nullptr) {
            renderer.render(*list, width, height, gameFrame, kBackdrop, *before);
            ++drawnInPart;
          } else if (window->keepsBackBuffer() || step.redraw().always()) {
            renderer.render(*list, width, height, gameFrame, kBackdrop);
          } else if (renderer.renderKept(*list, width, height, gameFrame, kBackdrop)) {
            ++drawnInPart;
          }
          gameCpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
          SDL_GL_SwapWindow(window->window());
          step.drawn();
          ++drawnFrames;
          drawCalls += renderer.stats().drawCalls;
          quads += renderer.stats().quads;
          if (renderer.stats().drawCalls > maxDrawCalls) maxDrawCalls = renderer.stats().drawCalls;
        } else {
          gameCpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
        }
        processCpu += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - proc0;
        if (++frames == 1) firstFrame = secondsSinceProcessStart();
        if (options.frames > 0 && frames >= options.frames) running = false;
      };

      if (script.is_open()) {
        Automation& a = engine->automation();
        a.setApplication(app.get());
        double clock = 0;
        a.setFrameRunner([&] {
          clock += interval;
          frame(clock);
        });
        a.addCommand("renderstats", [&](const std::vector<std::string>&, JsonWriter& out) {
          writeRenderStats(out, renderer.stats(), step.redraw());
        });
        std::string line;
        while (running && !a.quitRequested() && std::getline(script, line)) {
          const std::string reply = a.execute(line);
          if (!reply.empty()) std::printf("%s\n", reply.c_str());
          std::fflush(stdout);
        }
      } else {
        while (running) {
          const double now = seconds(SDL_GetPerformanceCounter());
          const std::uint64_t before = step.redraw().framesDrawn();
          frame(now);
          // A frame not presented is not paced by vsync: the clock paces it.
          if (!vsync || step.redraw().framesDrawn() == before) {
            const double spent = seconds(SDL_GetPerformanceCounter()) - now;
            if (spent < interval) SDL_Delay(static_cast<Uint32>((interval - spent) * 1000));
          }
        }
      }
      if (options.stats && frames > 0) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const double n = static_cast<double>(frames);
        const double drawn = static_cast<double>(std::max(1LL, drawnFrames));
        std::fprintf(stderr,
                     "howzat: %lld frames ticked, %lld drawn (%.1f %%); first frame presented %.3f s after "
                     "process start; per drawn frame: %.2f draw calls (max %lld), %.1f quads; per frame: "
                     "%.3f ms CPU on the main thread (tick, draw list, GL calls), %.3f ms CPU in the whole "
                     "process (with the swap); %.1f s CPU in the whole process since start for %.1f s of "
                     "game; peak RSS %ld MB; %lld frames drawn only where they changed (%s)\n",
                     frames, drawnFrames, 100.0 * static_cast<double>(drawnFrames) / n, firstFrame,
                     static_cast<double>(drawCalls) / drawn, maxDrawCalls, static_cast<double>(quads) / drawn,
                     gameCpu * 1000 / n, processCpu * 1000 / n, cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpu0,
                     engine->time(), usage.ru_maxrss / 1024, drawnInPart,
                     window->keepsBackBuffer() ? "onto the window, which keeps its picture across swaps"
                                               : "into a picture kept apart and copied onto the window");
      }
    }
    // The game's nodes go before the application object they may point into, the renderer's textures
    // before the context, the mixer's sounds before the mixer.
    engine.reset();
    app.reset();
    closeMixerAudio();
  }
  SDL_Quit();
  return status;
}

}  // namespace hz
