// A seeded random player for the headless game: taps (mostly on visible controls), drags, the back key,
// trips to the background, and random spans of time, with the game's invariants checked after every
// event. A failure names its seed and event number; the same seed replays it.
//
//   Monkey m(seed);
//   MonkeyResult r = m.run(50000);
//   if (!r.ok) puts(r.failure.c_str());
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/AppDelegate.h"
#include "core/GameState.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "platform/headless/headless.h"

struct MonkeyResult {
  bool ok = true;
  std::string failure;
  std::uint64_t events = 0;
  std::uint64_t games = 0;      // play screens entered
  std::uint64_t verdicts = 0;   // answers judged
};

class Monkey {
 public:
  explicit Monkey(std::uint32_t seed, std::string assets = HOWZAT_TEST_ASSET_DIR) : seed_(seed), rng_(seed) {
    restoreInitialState();
    hz::HeadlessOptions opt;
    opt.seed = seed;
    opt.assets = std::move(assets);
    platform_ = std::make_unique<hz::Headless>(opt, createApplication());
    // Question draws come through the log; everything is still passed on to the driver's capture.
    previousSink_ = hz::setLogSink([this](std::string_view line) {
      if (line.starts_with("Generate Right Answer::")) verdictsThisQuestion_ = 0;
      if (previousSink_) previousSink_(line);
    });
    platform_->launch();
    platform_->command("step 1.2");
  }

  ~Monkey() {
    platform_.reset();
    hz::setLogSink(std::move(previousSink_));
  }
  Monkey(const Monkey&) = delete;
  Monkey& operator=(const Monkey&) = delete;

  MonkeyResult run(std::uint64_t events) {
    MonkeyResult r;
    for (std::uint64_t i = 0; i < events && r.ok; ++i) {
      event_ = i;
      act();
      check(r);
      if (r.ok && i % 1500 == 1499) recover(r);
      r.events = i + 1;
    }
    r.games = games_;
    r.verdicts = verdicts_;
    return r;
  }

 private:
  hz::Engine& engine() { return platform_->engine(); }

  std::string cmd(const std::string& line) {
    history_.push_back(line);
    if (history_.size() > 12) history_.erase(history_.begin());
    const std::string reply = platform_->command(line);
    if (reply.find("\"ok\":true") == std::string::npos) badReply_ = line + " -> " + reply;
    return reply;
  }

  static void collect(const hz::Node& n, std::vector<const hz::Node*>& out) {
    if (!n.visible()) return;
    if (!n.name().empty() && n.className() == "Sprite") {
      // Only what a finger can reach: the centre must be on the screen.
      const hz::Rect b = n.worldBox();
      const float cx = b.origin.x + b.size.width / 2, cy = b.origin.y + b.size.height / 2;
      if (b.size.width > 0 && b.size.height > 0 && cx >= 0 && cx <= 1024 && cy >= 0 && cy <= 768) out.push_back(&n);
    }
    for (const hz::Node* c : n.children()) collect(*c, out);
  }

  int pick(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
  float coord(float max) { return static_cast<float>(rng_() % static_cast<std::uint32_t>(max * 10)) / 10.0f; }

  void act() {
    const int roll = pick(100);
    if (background_ && roll < 60) {
      // Mostly come back soon; input in the background still arrives.
      cmd("foreground");
      background_ = false;
      return;
    }
    if (roll < 55) {
      std::vector<const hz::Node*> controls;
      if (engine().runningScene()) collect(*engine().runningScene(), controls);
      if (!controls.empty()) {
        const hz::Rect b = controls[static_cast<std::size_t>(pick(static_cast<int>(controls.size())))]->worldBox();
        tap(b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2);
        if (pick(4) == 0) tap(b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2);  // double tap
        return;
      }
    }
    if (roll < 65) {
      tap(coord(1024), coord(768));
    } else if (roll < 70) {
      cmd("down " + num(coord(1024)) + " " + num(coord(768)));
      cmd("move " + num(coord(1024)) + " " + num(coord(768)));
      cmd("up " + num(coord(1024)) + " " + num(coord(768)));
    } else if (roll < 75) {
      cmd("key back");
    } else if (roll < 78) {
      cmd("background");
      background_ = true;
    } else if (roll < 80) {
      cmd("key " + std::to_string(pick(10)));
    } else {
      // Time: mostly short, now and then long enough for a countdown to run out.
      const int kind = pick(60);
      const double s = kind == 0 ? 30.0 + pick(70) : kind < 15 ? 1.0 + pick(6) : 0.05 * (1 + pick(20));
      cmd("step " + num(static_cast<float>(s)));
    }
  }

  static std::string num(float v) {
    std::ostringstream o;
    o << v;
    return o.str();
  }

  void tap(float x, float y) { cmd("tap " + num(x) + " " + num(y)); }

  static int countTag(const hz::Node& n, int tag) {
    int c = n.tag() == tag ? 1 : 0;
    for (const hz::Node* k : n.children()) c += countTag(*k, tag);
    return c;
  }
  static bool hasClass(const hz::Node& n, std::string_view cls) {
    if (n.className() == cls) return true;
    for (const hz::Node* k : n.children()) {
      if (hasClass(*k, cls)) return true;
    }
    return false;
  }

  void fail(MonkeyResult& r, const std::string& what) {
    r.ok = false;
    std::ostringstream o;
    o << "monkey seed " << seed_ << " event " << event_ << ": " << what << "\n  last commands:";
    for (const auto& h : history_) o << "\n    " << h;
    if (const hz::Scene* sc = engine().runningScene()) {
      o << "\n  layers:";
      for (const hz::Node* layer : sc->children()) {
        for (const hz::Node* c : layer->children()) {
          if (c->className() != "Sprite" && c->className() != "Label" && c->className() != "Layer") {
            o << " " << c->className() << "(tag " << (c->tag() ? std::to_string(*c->tag()) : "-") << ", z " << c->z()
              << ")";
          }
        }
      }
    }
    r.failure = o.str();
  }

  void check(MonkeyResult& r) {
    if (!badReply_.empty()) return fail(r, "command failed: " + badReply_);
    if (CurrentQuestion < 1 || CurrentQuestion > 15) return fail(r, "CurrentQuestion " + std::to_string(CurrentQuestion));
    const hz::Scene* scene = engine().runningScene();
    if (!scene) return fail(r, "no running scene");
    const bool play = scene->children().size() == 1 && scene->children()[0]->className() == "Playarea";
    if (play && !inPlay_) ++games_;
    inPlay_ = play;
    if (countTag(*scene, 333) > 1) return fail(r, "two popups tagged 333");
    const bool pausingPopup = hasClass(*scene, "ConfirmationPopup") || hasClass(*scene, "LifeLineConfirmationPopup") ||
                              hasClass(*scene, "PausePopup");
    if (IsGamePause && !pausingPopup && !engine().transition()) return fail(r, "IsGamePause without a pausing popup");
    if (engine().paused() && !pausingPopup && !background_) return fail(r, "game paused with no pausing popup");
    // One verdict per question: the verdict sounds between two question draws.
    for (const hz::AudioEvent& e : engine().audio().takeEvents()) {
      if (e.op != "playEffect") continue;
      if (e.file == "LockMusic.mp3" || e.file == "WrongAnswerMusic.mp3") {
        ++verdicts_;
        if (++verdictsThisQuestion_ > 1) return fail(r, "two verdicts for one question");
      }
    }
  }

  // From any state, the back key and some time lead to the main menu.
  void recover(MonkeyResult& r) {
    if (background_) {
      cmd("foreground");
      background_ = false;
    }
    for (int attempt = 0; attempt < 12; ++attempt) {
      const hz::Scene* s = engine().runningScene();
      if (s && !engine().transition() && s->children().size() == 1 &&
          s->children()[0]->className() == "MainScreen") {
        return;
      }
      cmd("key back");
      cmd("step 2");
    }
    fail(r, "stuck: the back key and time do not lead to the main menu");
  }

  std::uint32_t seed_;
  std::mt19937 rng_;
  std::unique_ptr<hz::Headless> platform_;
  std::uint64_t event_ = 0;
  std::uint64_t games_ = 0;
  std::uint64_t verdicts_ = 0;
  int verdictsThisQuestion_ = 0;
  hz::LogSink previousSink_;
  bool background_ = false;
  bool inPlay_ = false;
  std::string badReply_;
  std::vector<std::string> history_;
};
