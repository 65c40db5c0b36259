// The runner every program is built on: it reads the application's description, makes the engine's
// configuration from it and the backend's services, registers the commands every backend shares, and
// keeps the order of start-up and teardown. The backend brings its window, its clock and its
// presenter (platform/gles2/presenter.h).
//
//   hz::Runner runner(createApplication());
//   const hz::PixelFormat format = runner.pixelFormat();      // before the window's surface is made
//   hz::EngineConfig config;                                  // the backend's services and frame size
//   config.frameSize = runner.frameIn(window.drawableSize()).size;
//   hz::Engine& engine = runner.start(std::move(config));
//   presenter.init(&error);
//   runner.addRenderStats([&]() -> const hz::RenderStats& { return presenter.stats(); }, presenter.redraw());
//   if (!runner.launch()) fail();                             // the application's finished launching
//   ...                                                       // frames
//   // ~Runner: the engine's nodes go before the application object they may point into.
//
// Start-up order: description() (in the constructor), pixelFormat(), the engine, then
// finishedLaunching(). The game's frame keeps the shape the description allows: frameIn() is the
// largest part of a window between the two aspect ratios, centred, the rest bands of the backdrop.
#pragma once

#include <functional>
#include <memory>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/geometry.h"
#include "engine/redraw.h"

namespace hz {

class Runner {
 public:
  explicit Runner(std::unique_ptr<Application> app);
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  const AppDescription& description() const { return description_; }
  // The application's pixel format, asked for once, before the backend makes its drawing surface.
  const PixelFormat& pixelFormat();
  // The game's frame in a window (or drawable) of that size.
  Rect frameIn(Size window) const;

  // Makes the engine from the backend's services and frame size and the application's description
  // (config.app is set here); the protocol knows the application from then on.
  Engine& start(EngineConfig config);
  // The application's finished launching; false is logged.
  bool launch();
  // Drops the engine, then the application (also done by the destructor).
  void stop();

  // The shared `renderstats` command: the figures of the last draw and the frames drawn and ticked.
  void addRenderStats(std::function<const RenderStats&()> figures, const Redraw& frames);

  bool started() const { return engine_ != nullptr; }
  Engine& engine() { return *engine_; }
  const Engine& engine() const { return *engine_; }
  Application& app() { return *app_; }

 private:
  std::unique_ptr<Application> app_;
  AppDescription description_;
  PixelFormat pixelFormat_;
  bool askedPixelFormat_ = false;
  std::unique_ptr<Engine> engine_;
};

}  // namespace hz
