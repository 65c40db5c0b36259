#include "platform/runner/runner.h"

#include "engine/automation.h"
#include "engine/json.h"
#include "engine/log.h"
#include "engine/window.h"

namespace hz {

Runner::Runner(std::unique_ptr<Application> app) : app_(std::move(app)), description_(app_->description()) {}

Runner::~Runner() { stop(); }

const PixelFormat& Runner::pixelFormat() {
  if (!askedPixelFormat_) {
    pixelFormat_ = app_->pixelFormat();
    askedPixelFormat_ = true;
  }
  return pixelFormat_;
}

Rect Runner::frameIn(Size window) const { return fitFrame(window, description_.minAspect, description_.maxAspect); }

Engine& Runner::start(EngineConfig config) {
  config.app = description_;
  engine_ = std::make_unique<Engine>(std::move(config));
  engine_->automation().setApplication(app_.get());
  return *engine_;
}

bool Runner::launch() {
  pixelFormat();
  if (app_->finishedLaunching()) return true;
  log("Application did not finish launching");
  return false;
}

void Runner::stop() {
  // The game's nodes go before the application object they may point into.
  engine_.reset();
  app_.reset();
}

void Runner::addRenderStats(std::function<const RenderStats&()> figures, const Redraw& frames) {
  engine_->automation().addCommand(
      "renderstats", Automation::ReadsOnly,
      [figures = std::move(figures), &frames](const std::vector<std::string>&, JsonWriter& out) {
        writeRenderStats(out, figures(), frames);
      });
}

}  // namespace hz
