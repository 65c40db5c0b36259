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
  EngineConfig config;
  config.assetRoot = options_.assets;
  config.frameSize = options_.frame;
  config.random = [this] { return static_cast<std::uint32_t>(random_()); };
  config.audio = std::make_unique<HeadlessAudio>(options_.assets);
  config.record = true;
  if (!options_.settingsFile.empty()) config.settings = std::make_unique<FileSettingsStorage>(options_.settingsFile);
  Automation& a = runner_.start(std::move(config)).automation();
  a.setLogEcho(options_.echoLog);
  a.setFrameRunner([this] { frame(); });
  // The rendering driver replaces these with the real ones.
  for (const char* name : {"screenshot", "renderstats"}) {
    a.addCommand(name, Automation::ReadsOnly, [name](const std::vector<std::string>&, JsonWriter&) {
      throw Automation::CommandError{std::string(name) + " needs the picture: start howzat-headless with --render"};
    });
  }
}

bool Headless::launch() { return runner_.launch(); }

void Headless::frame() { engine().tick(1.0 / 60); }

std::string Headless::command(std::string_view line) { return engine().automation().execute(line); }

bool Headless::quitRequested() { return engine().automation().quitRequested(); }

bool Headless::run(std::istream& in, std::ostream& out) {
  // A line is kept only up to the protocol's limit; the rest of a longer one is counted and dropped,
  // so a hostile line costs no more memory than a long command.
  std::string line;
  while (!quitRequested() && in.peek() != std::char_traits<char>::eof()) {
    line.clear();
    std::size_t bytes = 0;
    for (int c = in.get(); c != std::char_traits<char>::eof() && c != '\n'; c = in.get()) {
      if (++bytes <= Automation::kMaxLineBytes) line += static_cast<char>(c);
    }
    const std::string reply = bytes > Automation::kMaxLineBytes ? Automation::lineTooLong(bytes) : command(line);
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
