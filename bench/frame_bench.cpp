// One engine frame (update plus draw-list build) of a scene with 200 nodes and 50 running actions.
#include <benchmark/benchmark.h>

#include <random>

#include "engine/action.h"
#include "engine/engine.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/sprite.h"

namespace {

// Builds the scene once, untimed, then times only tick and buildDrawList.
void BM_Frame200Nodes50Actions(benchmark::State& state) {
  hz::setLogSink([](std::string_view) {});
  std::mt19937 rng(1);
  hz::EngineConfig config;
  config.assetRoot = HOWZAT_BENCH_ASSET_DIR;
  // The lambda holds rng by reference, so rng is declared before the engine and outlives it. The
  // fixed seed gives the same sequence on every run.
  config.random = [&] { return static_cast<std::uint32_t>(rng()); };
  hz::Engine engine(std::move(config));
  engine.createView("bench").setDesignSize({1024, 768}, hz::ResolutionPolicy::ExactFit);
  hz::Scene* scene = hz::Scene::create();
  hz::Layer* layer = hz::Layer::create();
  scene->addChild(layer);
  layer->setScaleX(0.8f);
  const char* pictures[] = {"Answer_1.png", "Answer_2.png", "LifeLine_1.png", "RupeesBox.png"};
  int made = 0;
  // Each of the 20 panels counts itself and nine children, so made ends at 20 * 10 = 200.
  for (int group = 0; group < 20; ++group) {
    hz::Node* panel = layer->addChild(hz::Sprite::create(pictures[group % 4]), group);
    ++made;
    panel->setPosition(static_cast<float>(50 * group), static_cast<float>(30 * group));
    for (int i = 0; i < 9; ++i, ++made) {
      hz::Node* child = i == 0 ? static_cast<hz::Node*>(hz::Label::createWithTTF("Option", "Cricket.ttf", 30))
                               : hz::Sprite::create(pictures[i % 4]);
      panel->addChild(child, i);
      child->setPosition(static_cast<float>(10 * i), 5);
    }
  }
  int actions = 0;
  for (hz::Node* panel : layer->children()) {
    for (hz::Node* child : panel->children()) {
      // Leaves only the inner loop; later panels then stop at their first child. Panels 0 to 4
      // supply 45 actions and panel 5 the last five.
      if (actions >= 50) break;
      // One round lasts 0.2 + 0.2 + 0.1 = 0.5 s, or 30 ticks, and repeats, so the load does not
      // run out however many iterations are timed.
      child->runAction(hz::act::repeatForever(
          hz::act::sequence(hz::act::scaleTo(0.2, 0.9f), hz::act::scaleTo(0.2, 1.0f), hz::act::delay(0.1))));
      ++actions;
    }
  }
  engine.runWithScene(scene);
  hz::DrawList list;
  for (auto _ : state) {
    engine.tick(1.0 / 60);
    engine.buildDrawList(list);
    benchmark::DoNotOptimize(list.quads.data());
  }
  state.counters["nodes"] = made;
  state.counters["actions"] = actions;
  state.counters["quads"] = static_cast<double>(list.quads.size());
  hz::setLogSink(hz::LogSink());
}
BENCHMARK(BM_Frame200Nodes50Actions);

}  // namespace
