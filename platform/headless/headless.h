// The headless platform: the whole game without a window, sound device or clock. Frames are exactly
// 1/60 s, random numbers come from a seeded generator, audio and host calls are recorded, and the
// automation protocol drives everything.
//
//   hz::HeadlessOptions opt;            // or hz::parseHeadlessArgs(argc, argv, &opt, &error)
//   hz::Headless platform(opt, std::make_unique<MyGame>());
//   platform.launch();                  // pixel format, then finished launching
//   std::string reply = platform.command("tap 512 384");
//
// The driver program (howzat-headless) reads commands from a script or stdin and prints one JSON line
// per command on stdout; nothing else goes to stdout.
#pragma once

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/geometry.h"

namespace hz {

struct HeadlessOptions {
  std::uint32_t seed = 1;
  Size frame{1136, 640};
  std::string script;         // empty: read stdin
  std::string assets;         // asset root
  std::string settingsFile;   // empty: settings kept in memory
  bool echoLog = false;       // also write log lines to stderr
  bool help = false;          // print the usage and exit
};

// Parses `[--seed N] [--window WxH] [--script FILE] [--assets DIR] [--settings FILE] [--echo-log]
// [--help]`. Only the form of the values is checked here; prepareHeadlessDriver checks the paths.
bool parseHeadlessArgs(int argc, char** argv, HeadlessOptions* out, std::string* error);

class Headless {
 public:
  Headless(HeadlessOptions options, std::unique_ptr<Application> app);
  ~Headless();

  // Runs the application's start-up as a platform would. Returns what finished launching returned.
  bool launch();
  // One protocol command; the JSON reply, or an empty string for blank and comment lines.
  std::string command(std::string_view line);
  bool quitRequested() const;
  // Runs every line of the stream through command(), writing each reply as a line to out, until the
  // stream ends or a quit command.
  void run(std::istream& in, std::ostream& out);

  Engine& engine() { return *engine_; }
  Application& app() { return *app_; }
  const PixelFormat& pixelFormat() const { return pixelFormat_; }
  // One frame of exactly 1/60 s, as `frames 1` runs it.
  void frame();

 private:

  HeadlessOptions options_;
  std::mt19937 random_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Application> app_;
  PixelFormat pixelFormat_;
};

// Options a driver adds to the usage: "[--render] " and its line of help.
struct DriverUsage {
  const char* flags = "";
  const char* help = "";
};

// Parses the driver's arguments, checks the paths they name (script, asset folder, settings file) and
// opens the script. Returns true when the driver should run. Otherwise *exitCode is what the program
// returns: 0 after --help (the usage on stdout), 2 after a bad argument or path (why and the usage on
// stderr).
bool prepareHeadlessDriver(int argc, char** argv, HeadlessOptions* options, std::ifstream* script,
                           DriverUsage usage, int* exitCode);
// Launches the application and serves the protocol from the script (if open) or stdin to stdout.
void serveHeadless(Headless& platform, std::ifstream& script);

// The driver's main: parses the arguments, launches the application and serves the protocol.
int runHeadlessDriver(int argc, char** argv, std::unique_ptr<Application> app, std::string defaultAssets);

}  // namespace hz
