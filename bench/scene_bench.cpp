// One engine frame (update plus draw-list build) of the play screen during the audience poll, with the
// ladder open and banknotes falling: the game's own screen, reached by playing it headless.
#include <benchmark/benchmark.h>

#include "bench/poll_scene.h"
#include "core/AppDelegate.h"
#include "core/GameState.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "platform/headless/headless.h"

namespace {

void BM_PlayScreenPollFrame(benchmark::State& state) {
  restoreInitialState();
  hz::HeadlessOptions options;
  options.assets = HOWZAT_BENCH_ASSET_DIR;
  hz::Headless platform(options, createApplication());
  platform.launch();
  bench::PollScene scene(platform);
  if (!scene.ok()) {
    state.SkipWithError(scene.error().c_str());
    return;
  }
  hz::Engine& engine = platform.engine();
  hz::DrawList list;
  for (auto _ : state) {
    scene.keepGoing();
    engine.tick(1.0 / 60);
    engine.buildDrawList(list);
    benchmark::DoNotOptimize(list.quads.data());
  }
  state.counters["quads"] = static_cast<double>(list.quads.size());
}
BENCHMARK(BM_PlayScreenPollFrame)->MinTime(2.0);

}  // namespace
