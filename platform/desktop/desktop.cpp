#include "platform/desktop/desktop.h"

#include <sys/resource.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <vector>

#include "engine/action.h"
#include "engine/automation.h"
#include "engine/engine.h"
#include "engine/frame.h"
#include "engine/json.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "platform/storage/file_settings.h"
#include "platform/desktop/desktop_host.h"
#include "platform/desktop/mixer_audio.h"
#include "platform/gles2/presenter.h"
#include "platform/runner/options.h"
#include "platform/runner/runner.h"
#include "platform/sdl/gl_window.h"

namespace hz {

// Events -----------------------------------------------------------------------------------------

DesktopEvents::DesktopEvents(Engine& engine, Application& app)
    : engine_(engine), app_(app), touches_(engine.events()) {}

Vec2 DesktopEvents::design(Vec2 point) const { return map_.toDesign(point, engine_.designSize()); }

void DesktopEvents::enterBackground() {
  if (background_) return;
  background_ = true;
  app_.enteredBackground();
  engine_.controls().changed();  // game code ran
}

void DesktopEvents::enterForeground() {
  if (!background_) return;
  background_ = false;
  app_.enteringForeground();
  engine_.controls().changed();  // game code ran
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

// Start-up -------------------------------------------------------------------------------------

namespace {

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

// Starts SDL's video; false (and why on stderr) when there is none, or only a driver that shows no
// window where a player would wait on one.
bool startVideo(bool offscreen) {
  if (offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "howzat: no display: cannot start SDL video (%s); %s\n", SDL_GetError(),
                 missingDisplays().c_str());
    return false;
  }
  const char* askedDriver = std::getenv("SDL_VIDEODRIVER");
  const bool offscreenAsked = offscreen || (askedDriver && showsNoWindow(askedDriver));
  if (const char* driver = SDL_GetCurrentVideoDriver(); !offscreenAsked && driver && showsNoWindow(driver)) {
    std::fprintf(stderr,
                 "howzat: no display: %s, and SDL's %s video driver shows no window; run it on a desktop or "
                 "under xvfb-run, or give --offscreen to play without a window\n",
                 missingDisplays().c_str(), driver);
    SDL_Quit();
    return false;
  }
  return true;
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

// The --stats figures: frames, draw calls and the CPU they took.
class Figures {
 public:
  Figures() : processCpu0_(cpuSeconds(CLOCK_PROCESS_CPUTIME_ID)) {}
  void frameStarted() {
    threadCpu0_ = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    processCpu0ThisFrame_ = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  }
  // The frame's drawing is done (before the swap, which the process CPU counts).
  void drawDone() { gameCpu_ += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadCpu0_; }
  void drawn(const RenderStats& stats) {
    ++drawnFrames_;
    drawCalls_ += stats.drawCalls;
    quads_ += stats.quads;
    maxDrawCalls_ = std::max<long long>(maxDrawCalls_, stats.drawCalls);
  }
  void frameDone() {
    processCpu_ += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpu0ThisFrame_;
    if (++frames_ == 1) firstFrame_ = secondsSinceProcessStart();
  }
  long long frames() const { return frames_; }

  void print(double gameSeconds, long long drawnInPart, bool keepsBackBuffer) const {
    if (frames_ == 0) return;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double n = static_cast<double>(frames_);
    const double drawn = static_cast<double>(std::max(1LL, drawnFrames_));
    std::fprintf(stderr,
                 "howzat: %lld frames ticked, %lld drawn (%.1f %%); first frame presented %.3f s after "
                 "process start; per drawn frame: %.2f draw calls (max %lld), %.1f quads; per frame: "
                 "%.3f ms CPU on the main thread (tick, draw list, GL calls), %.3f ms CPU in the whole "
                 "process (with the swap); %.1f s CPU in the whole process since start for %.1f s of "
                 "game; peak RSS %ld MB; %lld frames drawn only where they changed (%s)\n",
                 frames_, drawnFrames_, 100.0 * static_cast<double>(drawnFrames_) / n, firstFrame_,
                 static_cast<double>(drawCalls_) / drawn, maxDrawCalls_, static_cast<double>(quads_) / drawn,
                 gameCpu_ * 1000 / n, processCpu_ * 1000 / n, cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpu0_,
                 gameSeconds, usage.ru_maxrss / 1024, drawnInPart,
                 keepsBackBuffer ? "onto the window, which keeps its picture across swaps"
                                 : "into a picture kept apart and copied onto the window");
  }

 private:
  long long frames_ = 0, drawnFrames_ = 0, drawCalls_ = 0, maxDrawCalls_ = 0, quads_ = 0;
  double firstFrame_ = -1, gameCpu_ = 0, processCpu_ = 0;
  double processCpu0_, threadCpu0_ = 0, processCpu0ThisFrame_ = 0;
};

// The game in its window: the frames, by the clock or by a script.
class DesktopGame {
 public:
  DesktopGame(const ProgramOptions& options, Runner& runner, GlWindow& window, Presenter& presenter)
      : options_(options),
        runner_(runner),
        engine_(runner.engine()),
        window_(window),
        presenter_(presenter),
        events_(engine_, runner.app()),
        step_(engine_) {
    step_.setDrawEveryFrame(options.drawEveryFrame);
    fit();
  }

  // Frames paced by vsync, or by the clock where a frame is not presented, until the window closes;
  // between changes of the game, asleep on the window's events (engine/frame.h).
  void play(bool vsync);
  // The protocol's commands from the script, each frame exactly one interval; false when a reply
  // could not be written.
  bool playScript(std::istream& script);
  void printFigures() const {
    figures_.print(engine_.time(), presenter_.drawnInPart(), window_.keepsBackBuffer());
  }

 private:
  // The game's frame keeps its shape in any window; the bands around it show the backdrop.
  void fit() {
    const Size points = window_.windowSize(), px = window_.drawableSize();
    events_.setWindow(WindowMap(points, runner_.frameIn(points)));
    frame_ = runner_.frameIn(px);
    engine_.setFrameSize(frame_.size);
  }
  // One screen frame at `now` on the frame clock: events, the tick, and the picture if it changed.
  void frame(double now, bool scripted);

  const ProgramOptions& options_;
  Runner& runner_;
  Engine& engine_;
  GlWindow& window_;
  Presenter& presenter_;
  DesktopEvents events_;
  FrameStep step_;
  Figures figures_;
  Rect frame_;
  bool running_ = true;
};

void DesktopGame::frame(double now, bool scripted) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      fit();
      step_.invalidate();
    }
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) step_.invalidate();
    if (!events_.handle(e)) running_ = false;
  }
  if (!running_) return;
  if (events_.inBackground()) {
    // Nothing advances while hidden, and the time away is not played on return.
    if (!scripted) SDL_WaitEventTimeout(nullptr, 100);
    step_.restart();
    return;
  }
  figures_.frameStarted();
  step_.tick(now);
  if (const DrawList* list = step_.changed()) {
    presenter_.draw(*list, step_.redraw(), window_.drawableSize(), frame_, runner_.description().backdrop);
    figures_.drawDone();
    SDL_GL_SwapWindow(window_.window());
    step_.drawn();
    figures_.drawn(presenter_.stats());
  } else {
    figures_.drawDone();
  }
  figures_.frameDone();
  if (options_.frames > 0 && figures_.frames() >= options_.frames) running_ = false;
}

void DesktopGame::play(bool vsync) {
  const double interval = engine_.frameInterval();
  while (running_) {
    const double now = seconds(SDL_GetPerformanceCounter());
    const std::uint64_t before = step_.redraw().framesDrawn();
    frame(now, false);
    if (!running_) break;
    // Until the game next changes, the loop waits on the window's events, unless every frame is to
    // be drawn or a number of frames run.
    const bool awake = options_.drawEveryFrame || options_.frames > 0 || events_.inBackground();
    if (const double wait = awake ? 0 : step_.sleep(); wait > interval) {
      const double spent = seconds(SDL_GetPerformanceCounter()) - now;
      if (wait == kNever) {
        SDL_WaitEvent(nullptr);
      } else if (wait > spent) {
        SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil((wait - spent) * 1000)));
      }
      continue;
    }
    // A frame not presented is not paced by vsync: the clock paces it.
    if (!vsync || step_.redraw().framesDrawn() == before) {
      const double spent = seconds(SDL_GetPerformanceCounter()) - now;
      if (spent < interval) SDL_Delay(static_cast<Uint32>((interval - spent) * 1000));
    }
  }
}

bool DesktopGame::playScript(std::istream& script) {
  Automation& a = engine_.automation();
  const double interval = engine_.frameInterval();
  double clock = 0;
  a.setFrameRunner([&] {
    clock += interval;
    frame(clock, true);
  });
  runner_.addRenderStats([this]() -> const RenderStats& { return presenter_.stats(); }, step_.redraw());
  std::string line;
  while (running_ && !a.quitRequested() && std::getline(script, line)) {
    const std::string reply = a.execute(line);
    if (reply.empty()) continue;
    if (std::printf("%s\n", reply.c_str()) < 0 || std::fflush(stdout) != 0) return false;
  }
  return true;
}

}  // namespace

bool showsNoWindow(std::string_view videoDriver) { return videoDriver == "offscreen" || videoDriver == "dummy"; }

// The program --------------------------------------------------------------------------------------

int runDesktop(int argc, char** argv, std::unique_ptr<Application> app, std::string defaultAssets) {
#ifdef __GLIBC__
  // Decoded pictures and the GL's textures (which a software GL keeps in ordinary memory) come and go
  // by the megabyte as screens change. glibc would serve them from its heap once a big block has been
  // freed, and a heap pinned by smaller blocks gives nothing back; mapped on their own, they go back
  // to the system when freed.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
  ProgramOptions options;
  options.assets = std::move(defaultAssets);
  std::ifstream script;
  int status = 0;
  if (!prepareProgram(kDesktopProgram, argc, argv, &options, &script, &status)) return status;
  if (!startVideo(options.offscreen)) return 1;
  {
    Runner runner(std::move(app));
    std::string error;
    auto window = GlWindow::open(runner.description().title.c_str(), options.window,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI, runner.pixelFormat(), &error);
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
    config.frameSize = runner.frameIn(window->drawableSize()).size;
    config.audio = openMixerAudio(options.assets);
    // Escape on the menu asks for the exit dialog: the window closes as with its close button.
    config.host = std::make_unique<DesktopHost>(std::vector<std::string>{"xdg-open"}, DesktopHost::Wait::No, [] {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    });
    const std::string settings =
        options.settingsFile.empty() ? settingsPath(runner.description().dataFolder) : options.settingsFile;
    if (!settings.empty()) config.settings = std::make_unique<FileSettingsStorage>(settings);
    std::mt19937 seeded(options.seed.value_or(0));
    if (options.seed) {
      config.random = [&seeded] { return static_cast<std::uint32_t>(seeded()); };
    } else {
      config.random = [] { return static_cast<std::uint32_t>(::arc4random()); };
    }
    // A script reads the log, sounds and host calls through the protocol, as from howzat-headless.
    // Without one there is no protocol's log: --echo-log then writes every line straight to stderr.
    config.record = script.is_open();
    if (options.echoLog && !config.record) {
      setLogSink([](LogLevel level, std::string_view line) { writeToStderr(level, line, /*everything=*/true); });
    }
    runner.start(std::move(config)).automation().setLogEcho(options.echoLog);

    // A window that keeps its picture is drawn again only where the frame changed; any other through
    // a picture the renderer keeps.
    Presenter presenter(runner.engine().pictures(),
                        window->keepsBackBuffer() ? Surface::KeepsPicture : Surface::LosesPicture);
    if (!presenter.init(&error)) {
      std::fprintf(stderr, "howzat: %s\n", error.c_str());
      status = 1;
    } else if (!runner.launch()) {
      status = 1;
    } else {
      DesktopGame game(options, runner, *window, presenter);
      if (script.is_open()) {
        if (!game.playScript(script)) {
          std::fprintf(stderr, "howzat: a reply could not be written to stdout (%s)\n", std::strerror(errno));
          status = 1;
        }
      } else {
        game.play(vsync);
      }
      if (options.stats) game.printFigures();
    }
    // The game's nodes go before the application object they may point into, the renderer's textures
    // before the context, the mixer's sounds before the mixer.
    runner.stop();
    closeMixerAudio();
  }
  SDL_Quit();
  return status;
}

}  // namespace hz
