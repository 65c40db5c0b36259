#include "platform/headless/headless.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "engine/automation.h"
#include "engine/json.h"
#include "engine/log.h"
#include "engine/options.h"
#include "engine/settings.h"
#include "platform/storage/file_settings.h"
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
    } else if (a == "--window") {
      auto v = value("WxH");
      if (!v) return false;
      if (!parseSizeOption(a, *v, &out->frame, error)) return false;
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
    } else if (a == "--help" || a == "-h") {
      out->help = true;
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
  config.app = app_->description();
  if (!options_.settingsFile.empty()) {
    config.settings = std::make_unique<FileSettingsStorage>(options_.settingsFile);
  }
  engine_ = std::make_unique<Engine>(std::move(config));
  Automation& a = engine_->automation();
  a.setLogEcho(options_.echoLog);
  a.setApplication(app_.get());
  a.setFrameRunner([this] { frame(); });
  // The rendering driver replaces these with the real ones.
  for (const char* name : {"screenshot", "renderstats"}) {
    a.addCommand(name, [name](const std::vector<std::string>&, JsonWriter&) {
      throw Automation::CommandError{std::string(name) + " needs the picture: start howzat-headless with --render"};
    });
  }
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

namespace {

void printUsage(std::FILE* to, DriverUsage usage) {
  std::fprintf(to,
               "usage: howzat-headless %s[--seed N] [--window WxH] [--script FILE] [--assets DIR] "
               "[--settings FILE] [--echo-log] [--help]\n"
               "%s"
               "  --seed N         seed of the game's random numbers, 0 to 4294967295 (default 1)\n"
               "  --window WxH     window size in pixels, W and H from %d to %d (default 1136x640)\n"
               "  --script FILE    read the commands from FILE instead of stdin\n"
               "  --assets DIR     the asset folder (default: the build's assets)\n"
               "  --settings FILE  keep the settings in FILE, made when missing (default: in memory)\n"
               "  --echo-log       also write the debug log to stderr\n"
               "  --help           print this and exit\n"
               "One command a line in, one JSON line out; the commands are in docs/protocol.md.\n",
               usage.flags, usage.help, kMinWindowSide, kMaxWindowSide);
}

}  // namespace

bool prepareHeadlessDriver(int argc, char** argv, HeadlessOptions* options, std::ifstream* script,
                           DriverUsage usage, int* exitCode) {
  std::string error;
  if (!parseHeadlessArgs(argc, argv, options, &error)) {
    std::fprintf(stderr, "howzat-headless: %s\n", error.c_str());
    printUsage(stderr, usage);
    *exitCode = 2;
    return false;
  }
  if (options->help) {
    printUsage(stdout, usage);
    *exitCode = 0;
    return false;
  }
  // Paths named on the command line must be usable; the defaults are not checked, so that a damaged
  // install still starts and logs what it misses.
  bool ok = true;
  for (int i = 1; i < argc && ok; ++i) {
    const std::string_view a = argv[i];
    if (a == "--script") ok = checkReadableFileOption(a, options->script, &error);
    if (a == "--assets") ok = checkFolderOption(a, options->assets, &error);
    if (a == "--settings") ok = checkWritableFileOption(a, options->settingsFile, &error);
  }
  if (ok && !options->script.empty()) {
    script->open(options->script);
    if (!*script) {
      error = "--script " + options->script + ": cannot be read";
      ok = false;
    }
  }
  if (!ok) {
    std::fprintf(stderr, "howzat-headless: %s\n", error.c_str());
    *exitCode = 2;
    return false;
  }
  return true;
}

void serveHeadless(Headless& platform, std::ifstream& script) {
  platform.launch();
  platform.run(script.is_open() ? static_cast<std::istream&>(script) : std::cin, std::cout);
}

int runHeadlessDriver(int argc, char** argv, std::unique_ptr<Application> app, std::string defaultAssets) {
  HeadlessOptions options;
  options.assets = std::move(defaultAssets);
  std::ifstream file;
  int status = 0;
  if (!prepareHeadlessDriver(argc, argv, &options, &file, {}, &status)) return status;
  Headless platform(options, std::move(app));
  serveHeadless(platform, file);
  return 0;
}

}  // namespace hz
