// The headless platform: the whole game without a window, sound device or clock. Frames are exactly
// 1/60 s, random numbers come from a seeded generator, audio and host calls are recorded, and the
// automation protocol drives everything.
//
//   hz::HeadlessOptions opt;            // seed, frame, assets, settings
//   hz::Headless platform(opt, std::make_unique<MyGame>());
//   platform.launch();                  // pixel format, then finished launching
//   std::string reply = platform.command("tap 512 384");
//
// The driver program (howzat-headless, platform/offscreen/offscreen.h) reads commands from a script or
// stdin and prints one JSON line per command on stdout; nothing else goes to stdout.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <random>
#include <string>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/geometry.h"
#include "platform/runner/runner.h"

namespace hz {

struct ProgramOptions;

struct HeadlessOptions {
  std::uint32_t seed = 1;
  Size frame{1136, 640};
  std::string assets;         // asset root
  std::string settingsFile;   // empty: settings kept in memory
  bool echoLog = false;       // also write log lines to stderr
};

class Headless {
 public:
  Headless(HeadlessOptions options, std::unique_ptr<Application> app);

  // Runs the application's start-up as a platform would. Returns what finished launching returned.
  bool launch();
  // One protocol command; the JSON reply, or an empty string for blank and comment lines.
  std::string command(std::string_view line);
  bool quitRequested();
  // Runs every line of the stream through command(), writing each reply as a line to out, until the
  // stream ends or a quit command. False when a reply could not be written (a full disk, a closed
  // pipe): the rest of the input is not run.
  bool run(std::istream& in, std::ostream& out);

  Engine& engine() { return runner_.engine(); }
  Application& app() { return runner_.app(); }
  Runner& runner() { return runner_; }
  const PixelFormat& pixelFormat() { return runner_.pixelFormat(); }
  // One frame of exactly 1/60 s, as `frames 1` runs it.
  void frame();

 private:
  HeadlessOptions options_;
  std::mt19937 random_;
  Runner runner_;
};

// The driver's options for the headless platform.
HeadlessOptions headlessOptions(const ProgramOptions& options);

}  // namespace hz
