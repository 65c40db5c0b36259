// The whole game on the headless platform, for tests: send protocol commands, read the replies.
//
//   GameDriver g;                        // seed 1, frame 1136 x 640, launched
//   g.step(1.1);                         // splash → menu
//   g.tapNode("playButton");
//   Json s = g.state();                  // s["game"]["CurrentQuestion"].integer()
//   const Json* box = g.node("answerBoxes[2]");
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/AppDelegate.h"
#include "core/GameState.h"
#include "platform/headless/headless.h"
#include "support/json.h"

namespace testgame {

using testjson::Json;

struct GameOptions {
  std::uint32_t seed = 1;
  hz::Size frame{1136, 640};
  std::string settingsFile;
  std::string assets = HOWZAT_TEST_ASSET_DIR;
};

class GameDriver {
 public:
  // Every driver starts from the globals' load-time values, as a fresh process would.
  explicit GameDriver(GameOptions o = {}) {
    restoreInitialState();
    hz::HeadlessOptions opt;
    opt.seed = o.seed;
    opt.frame = o.frame;
    opt.assets = o.assets;
    opt.settingsFile = o.settingsFile;
    platform_ = std::make_unique<hz::Headless>(opt, createApplication());
    launched_ = platform_->launch();
  }

  bool launched() const { return launched_; }
  hz::Headless& platform() { return *platform_; }
  hz::Engine& engine() { return platform_->engine(); }

  // Sends one command; fails the test if the reply is not ok.
  Json cmd(const std::string& line) {
    const std::string reply = platform_->command(line);
    Json j = Json::parse(reply);
    EXPECT_TRUE(j["ok"].boolean()) << line << " -> " << reply;
    return j;
  }
  std::string raw(const std::string& line) { return platform_->command(line); }

  Json step(double seconds) { return cmd("step " + std::to_string(seconds)); }
  Json frames(int n) { return cmd("frames " + std::to_string(n)); }
  Json tap(float x, float y) { return cmd("tap " + std::to_string(x) + " " + std::to_string(y)); }
  Json tapNode(const std::string& name) { return cmd("tapnode " + name); }
  Json back() { return cmd("key back"); }
  Json state() { return cmd("state"); }
  Json game() { return state()["game"]; }
  Json tree() { return cmd("tree"); }
  std::string scene() { return state()["scene"].str(); }
  // Every node so named in the running scene.
  Json find(const std::string& name) { return cmd("find " + name)["nodes"]; }
  // The first node so named, or a null value.
  Json node(const std::string& name) { return find(name)[0]; }
  Json audio() { return cmd("audio")["events"]; }
  Json host() { return cmd("host")["calls"]; }
  Json log() { return cmd("log")["lines"]; }
  Json settings() { return cmd("settings"); }

  // Whether the log since the last log() read holds a line with this text exactly.
  static bool hasLine(const Json& lines, const std::string& text) {
    for (const Json& l : lines.items()) {
      if (l["text"].str() == text) return true;
    }
    return false;
  }
  // The audio events with this op (and file, when given).
  static std::vector<Json> events(const Json& audio, const std::string& op, const std::string& file = "") {
    std::vector<Json> out;
    for (const Json& e : audio.items()) {
      if (e["op"].str() == op && (file.empty() || e["file"].str() == file)) out.push_back(e);
    }
    return out;
  }

 private:
  std::unique_ptr<hz::Headless> platform_;
  bool launched_ = false;
};

}  // namespace testgame
