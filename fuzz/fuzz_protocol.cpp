// The automation protocol's command parser: the input is a script, one command a line, run against a
// live engine with a small two-screen application (a menu whose button fades to a play screen with a
// countdown, a label, particles and a back key). Every line gets an empty reply (blank or "#") or one
// line of well-formed JSON in valid UTF-8 whose "ok" is a bool, with an "error" string when false. Each input gets a
// fresh menu and a budget of frames, so "step 1000000" costs no more than a short step.
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "engine/action.h"
#include "engine/application.h"
#include "engine/automation.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/json.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "tests/support/json.h"
#include "tests/support/utf8.h"

namespace {

constexpr int kFramesPerInput = 120;

hz::Scene* menuScene();

hz::Scene* playScene() {
  hz::Scene* scene = hz::Scene::create();
  hz::Layer* layer = hz::Layer::create();
  scene->addChild(layer);
  auto* question = hz::Label::createWithTTF("Who hit six sixes in an over?", "Cricket.ttf", 30, {800, 200},
                                            hz::HAlign::Center, hz::VAlign::Center);
  question->setName("questionLabel");
  question->setPosition(512, 500);
  layer->addChild(question, 1);
  auto* countdown = hz::Label::createWithTTF("30", "Cricket.ttf", 40);
  countdown->setName("countdown");
  countdown->setPosition(512, 300);
  layer->addChild(countdown, 2, 333);
  auto remaining = std::make_shared<int>(30);
  layer->schedule(
      "countdown",
      [countdown, remaining] {
        if (*remaining > 0) countdown->setString(std::to_string(--*remaining));
      },
      1.0);
  auto* sparks = hz::ParticleSystem::create("20Rsparticle.plist");
  sparks->setName("sparks");
  sparks->setPosition(512, 768);
  layer->addChild(sparks, 3);
  auto* pause = hz::Sprite::create("Pause.png");
  pause->setName("pauseButton");
  pause->setPosition(980, 720);
  pause->runAction(hz::act::repeatForever(hz::act::sequence(hz::act::scaleTo(0.5, 1.1f), hz::act::scaleTo(0.5, 1.0f))));
  layer->addChild(pause, 4);
  auto touch = layer->engine().events().addTouchListener(layer);
  touch->swallow = true;
  touch->onBegan = [pause](hz::Touch& t) { return pause->worldBox().contains(t.location); };
  touch->onEnded = [](hz::Touch&) {
    hz::Engine& e = hz::engine();
    if (e.paused()) {
      e.resume();
    } else {
      e.pause();
    }
  };
  auto keys = layer->engine().events().addKeyListener(layer);
  keys->onReleased = [](int code) {
    if (code == hz::kKeyBack) {
      hz::engine().resume();
      hz::engine().replaceScene(menuScene(), 0.5);
    }
  };
  return scene;
}

hz::Scene* menuScene() {
  hz::Scene* scene = hz::Scene::create();
  hz::Layer* layer = hz::Layer::create();
  scene->addChild(layer);
  auto* title = hz::Label::createWithSystemFont("Howzat", "Arial", 60);
  title->setName("title");
  title->setPosition(512, 650);
  layer->addChild(title);
  auto* play = hz::Sprite::create("Play.png");
  play->setName("playButton");
  play->setPosition(512, 384);
  play->runAction(hz::act::sequence(hz::act::fadeIn(0.3), hz::act::moveTo(0.4, {512, 380})));
  layer->addChild(play, 1);
  auto* sound = hz::Sprite::create("SoundOn.png");
  sound->setName("soundButton");
  sound->setPosition(100, 100);
  layer->addChild(sound, 1);
  auto touch = layer->engine().events().addTouchListener(layer);
  touch->onBegan = [play, sound](hz::Touch& t) {
    return play->worldBox().contains(t.location) || sound->worldBox().contains(t.location);
  };
  touch->onEnded = [play, sound](hz::Touch& t) {
    hz::Engine& e = hz::engine();
    if (sound->worldBox().contains(t.location)) {
      const bool on = !e.settings().getBool("isPlaySond", true);
      e.settings().setBool("isPlaySond", on);
      e.settings().flush();
      sound->setPicture(on ? "SoundOn.png" : "SoundOff.png");
      e.audio().playEffect("ButtonSound.mp3");
    } else if (play->worldBox().contains(t.location)) {
      e.audio().playMusic("CricketMusic.mp3", true);
      e.replaceScene(playScene(), 0.5);
    }
  };
  return scene;
}

class FuzzApp : public hz::Application {
 public:
  bool finishedLaunching() override {
    hz::engine().runWithScene(menuScene());
    return true;
  }
  void enteredBackground() override {
    hz::engine().pause();
    hz::engine().audio().pauseAllEffects();
  }
  void enteringForeground() override { hz::engine().audio().resumeAllEffects(); }
};

std::mt19937 rng(1);
hz::Engine* eng = nullptr;
// HOWZAT_FUZZ_ECHO=1 prints each command and its reply, to read what a crashing input did.
const bool echo = std::getenv("HOWZAT_FUZZ_ECHO") != nullptr;
FuzzApp app;

void checkReply(std::string_view line, const std::string& reply) {
  if (reply.empty()) {
    // Only blank and comment lines are silent.
    const std::size_t i = line.find_first_not_of(" \t\r\n");
    if (i != std::string_view::npos && line[i] != '#' && !hz::splitCommand(line).empty() &&
        !hz::splitCommand(line)[0].starts_with("#")) {
      std::abort();
    }
    return;
  }
  if (reply.find('\n') != std::string::npos || !testutf8::valid(reply)) std::abort();
  testjson::Json j;
  try {
    j = testjson::Json::parse(reply);
  } catch (...) {
    std::abort();
  }
  if (j.type() != testjson::Json::Type::Object || j["ok"].type() != testjson::Json::Type::Bool) std::abort();
  if (!j["ok"].boolean() && j["error"].type() != testjson::Json::Type::String) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hz::setLogSink([](std::string_view) {});
  hz::EngineConfig config;
  config.assetRoot = HOWZAT_FUZZ_ASSET_DIR;
  config.random = [] { return static_cast<std::uint32_t>(rng()); };
  static hz::Engine engine(std::move(config));
  engine.createView("fuzz").setDesignSize({1024, 768}, hz::ResolutionPolicy::ExactFit);
  eng = &engine;
  app.finishedLaunching();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hz::Engine& e = *eng;
  e.resume();
  e.events().setEnabled(true);
  e.replaceScene(menuScene());
  e.tick(1.0 / 60);

  hz::Automation automation(e);
  automation.startRecording();
  automation.setApplication(&app);
  int frames = 0;
  automation.setFrameRunner([&] {
    if (++frames > kFramesPerInput) {
      automation.execute("quit");
      return;
    }
    hz::DrawList list;
    e.tick(1.0 / 60);
    e.buildDrawList(list);
  });
  automation.addStateField("frames", [&](hz::JsonWriter& j) { j.value(frames); });
  automation.addCommand("echo", hz::Automation::ReadsOnly, [](const std::vector<std::string>& args, hz::JsonWriter& j) {
    if (args.size() < 2) throw hz::Automation::CommandError{"usage: echo WORD..."};
    j.key("args").beginArray();
    for (std::size_t i = 1; i < args.size(); ++i) j.value(args[i]);
    j.endArray();
  });

  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty() && !automation.quitRequested()) {
    const std::size_t nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    const std::string reply = automation.execute(line);
    if (echo) std::fprintf(stderr, "> %.*s\n%s\n", static_cast<int>(line.size()), line.data(), reply.c_str());
    checkReply(line, reply);
  }
  // Recording outlives this Automation; what no "audio" or "host" command took is dropped here.
  e.audio().takeEvents();
  e.host().takeCalls();
  return 0;
}
