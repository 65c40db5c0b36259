#include "platform/headless/headless.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "engine/automation.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "platform/headless/headless_audio.h"

namespace hz {
namespace {

bool parseUint(std::string_view s, std::uint32_t* out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

bool parseHeadlessArgs(int argc, char** argv, HeadlessOptions* out, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto value = [&](const char* what) -> std::optional<std::string_view> {
      if (i + 1 >= argc) {
        *error = std::string(a) + " needs " + what;
        return std::nullopt;
      }
      return std::string_view(argv[++i]);
    };
    if (a == "--seed") {
      auto v = value("a number");
      if (!v) return false;
      if (!parseUint(*v, &out->seed)) {
        *error = "--seed needs a number from 0 to 4294967295";
        return false;
      }
    } else if (a == "--frame") {
      auto v = value("WxH");
      if (!v) return false;
      const std::size_t x = v->find('x');
      std::uint32_t w = 0, h = 0;
      if (x == std::string_view::npos || !parseUint(v->substr(0, x), &w) || !parseUint(v->substr(x + 1), &h) ||
          w == 0 || h == 0 || w > 16384 || h > 16384) {
        *error = "--frame needs WxH, for example 1136x640";
        return false;
      }
      out->frame = {static_cast<float>(w), static_cast<float>(h)};
    } else if (a == "--script") {
      auto v = value("a file");
      if (!v) return false;
      out->script = std::string(*v);
    } else if (a == "--assets") {
      auto v = value("a folder");
      if (!v) return false;
      out->assets = std::string(*v);
    } else if (a == "--settings") {
      auto v = value("a file");
      if (!v) return false;
      out->settingsFile = std::string(*v);
    } else if (a == "--echo-log") {
      out->echoLog = true;
    } else {
      *error = "unknown option " + std::string(a);
      return false;
    }
  }
  return true;
}

Headless::Headless(HeadlessOptions options, std::unique_ptr<Application> app)
    : options_(std::move(options)), random_(options_.seed), app_(std::move(app)) {
  EngineConfig config;
  config.assetRoot = options_.assets;
  config.frameSize = options_.frame;
  config.random = [this] { return static_cast<std::uint32_t>(random_()); };
  config.audio = std::make_unique<HeadlessAudio>(options_.assets);
  config.record = true;
  if (!options_.settingsFile.empty()) {
    config.settings = std::make_unique<FileSettingsStorage>(options_.settingsFile);
  }
  engine_ = std::make_unique<Engine>(std::move(config));
  Automation& a = engine_->automation();
  a.setLogEcho(options_.echoLog);
  a.setApplication(app_.get());
  a.setFrameRunner([this] { frame(); });
}

Headless::~Headless() {
  // The game's nodes go before the application object they may point into.
  engine_.reset();
  app_.reset();
}

bool Headless::launch() {
  pixelFormat_ = app_->pixelFormat();
  return app_->finishedLaunching();
}

void Headless::frame() { engine_->tick(1.0 / 60); }

std::string Headless::command(std::string_view line) { return engine_->automation().execute(line); }

bool Headless::quitRequested() const { return engine_->automation().quitRequested(); }

void Headless::run(std::istream& in, std::ostream& out) {
  std::string line;
  while (!quitRequested() && std::getline(in, line)) {
    const std::string reply = command(line);
    if (!reply.empty()) out << reply << '\n' << std::flush;
  }
}

bool prepareHeadlessDriver(int argc, char** argv, HeadlessOptions* options, std::ifstream* script,
                           const char* extraUsage) {
  std::string error;
  if (!parseHeadlessArgs(argc, argv, options, &error)) {
    std::fprintf(stderr, "howzat-headless: %s\n", error.c_str());
    std::fprintf(stderr,
                 "usage: howzat-headless %s[--seed N] [--frame WxH] [--script FILE] [--assets DIR] "
                 "[--settings FILE] [--echo-log]\n",
                 extraUsage);
    return false;
  }
  if (!options->script.empty()) {
    script->open(options->script);
    if (!*script) {
      std::fprintf(stderr, "howzat-headless: cannot read script %s\n", options->script.c_str());
      return false;
    }
  }
  return true;
}

int runHeadlessDriver(int argc, char** argv, std::unique_ptr<Application> app, std::string defaultAssets) {
  HeadlessOptions options;
  options.assets = std::move(defaultAssets);
  std::ifstream file;
  if (!prepareHeadlessDriver(argc, argv, &options, &file, "")) return 2;
  Headless platform(options, std::move(app));
  platform.launch();
  platform.run(options.script.empty() ? std::cin : file, std::cout);
  return 0;
}

}  // namespace hz
