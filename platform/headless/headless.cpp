#include "platform/headless/headless.h"

#include <iostream>

#include "engine/automation.h"
#include "engine/json.h"
#include "engine/settings.h"
#include "platform/storage/file_settings.h"
#include "platform/headless/headless_audio.h"
#include "platform/runner/options.h"

namespace hz {

Headless::Headless(HeadlessOptions options, std::unique_ptr<Application> app)
    : options_(std::move(options)), random_(options_.seed), runner_(std::move(app)) {
  Backend backend;
  backend.assetRoot = options_.assets;
  backend.frameSize = options_.frame;
  backend.random = [this] { return static_cast<std::uint32_t>(random_()); };
  backend.audio = std::make_unique<HeadlessAudio>(options_.assets);
  backend.record = true;
  if (!options_.settingsFile.empty()) backend.settings = std::make_unique<FileSettingsStorage>(options_.settingsFile);
  Automation& a = runner_.start(std::move(backend)).automation();
  a.setLogEcho(options_.echoLog);
  a.setFrameRunner([this] { frame(); });
  // The rendering driver replaces these with the real ones.
  for (const char* name : {"screenshot", "renderstats"}) {
    a.addCommand(name, [name](const std::vector<std::string>&, JsonWriter&) {
      throw Automation::CommandError{std::string(name) + " needs the picture: start howzat-headless with --render"};
    });
  }
}

bool Headless::launch() { return runner_.launch(); }

void Headless::frame() { engine().tick(1.0 / 60); }

std::string Headless::command(std::string_view line) { return engine().automation().execute(line); }

bool Headless::quitRequested() { return engine().automation().quitRequested(); }

bool Headless::run(std::istream& in, std::ostream& out) {
  std::string line;
  while (!quitRequested() && std::getline(in, line)) {
    const std::string reply = command(line);
    if (reply.empty()) continue;
    out << reply << '\n' << std::flush;
    if (!out) return false;
  }
  return true;
}

HeadlessOptions headlessOptions(const ProgramOptions& options) {
  HeadlessOptions h;
  h.seed = options.seed.value_or(1);
  h.frame = options.window;
  h.assets = options.assets;
  h.settingsFile = options.settingsFile;
  h.echoLog = options.echoLog;
  return h;
}

}  // namespace hz
