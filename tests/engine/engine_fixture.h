// A live engine for tests: the build's asset folder, a fixed random sequence, captured log lines.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "fixtures/system_fonts.h"

namespace hz::test {

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    previousSink_ = setLogSink([this](std::string_view l) { logLines.emplace_back(l); });
    EngineConfig config;
    config.assetRoot = HOWZAT_TEST_ASSET_DIR;
    config.app.systemFonts = systemFonts();
    config.random = [this] { return static_cast<std::uint32_t>(rng_()); };
    engine_ = std::make_unique<Engine>(std::move(config));
    engine_->createView("test").setDesignSize({1024, 768}, ResolutionPolicy::ExactFit);
  }
  ~EngineTest() override {
    engine_.reset();
    setLogSink(std::move(previousSink_));
  }

  Engine& eng() { return *engine_; }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine_->tick(1.0 / 60);
  }
  // A running scene with one layer, returned.
  Layer* runLayer() {
    Scene* s = Scene::create();
    Layer* l = Layer::create();
    s->addChild(l);
    engine_->runWithScene(s);
    return l;
  }
  bool logged(std::string_view needle) const {
    for (const auto& l : logLines) {
      if (l.find(needle) != std::string::npos) return true;
    }
    return false;
  }

  std::vector<std::string> logLines;

 private:
  std::mt19937 rng_{7};
  LogSink previousSink_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace hz::test
