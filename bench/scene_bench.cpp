// One engine frame (update plus draw-list build) of the play screen during the audience poll, with the
// ladder open and banknotes falling: the game's own screen, reached by playing it headless.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/poll_scene.h"
#include "core/AppDelegate.h"
#include "core/GameState.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/redraw.h"
#include "platform/headless/headless.h"
#include "play/Playarea.h"

namespace {

// The game launched headless on the built assets, from its first state.
std::unique_ptr<hz::Headless> launchGame() {
  restoreInitialState();
  hz::HeadlessOptions options;
  options.assets = HOWZAT_BENCH_ASSET_DIR;
  auto platform = std::make_unique<hz::Headless>(options, createApplication());
  platform->launch();
  return platform;
}

void BM_PlayScreenPollFrame(benchmark::State& state) {
  const std::unique_ptr<hz::Headless> platform = launchGame();
  bench::PollScene scene(*platform);
  if (!scene.ok()) {
    state.SkipWithError(scene.error().c_str());
    return;
  }
  hz::Engine& engine = platform->engine();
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

namespace {

// The play screen while question 1 waits for its answer (the countdown running), as the still frames
// of a played game are: how much it costs to find out that a frame is the same as the one drawn.
struct AnsweringScreen {
  AnsweringScreen() {
    platform = launchGame();
    for (const char* line : {"frames 60", "step 2.6", "tapnode playButton", "step 2", "step 8.5"}) {
      platform->command(line);
    }
    platform->engine().buildDrawList(shown);
    platform->engine().buildDrawList(next);
  }
  std::unique_ptr<hz::Headless> platform;
  hz::DrawList shown, next;
};

// 64-bit FNV-1a over the quads' bytes: the hash a backend would keep instead of the list drawn.
std::uint64_t hashList(const hz::DrawList& list) {
  std::uint64_t h = 14695981039346656037ULL;
  const auto* p = reinterpret_cast<const unsigned char*>(list.quads.data());
  const std::size_t n = list.quads.size() * sizeof(hz::DrawQuad);
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ULL;
  return h;
}

// Building the frame's list: what tracking changes in the nodes could save at most.
void BM_StillFrameBuildList(benchmark::State& state) {
  AnsweringScreen s;
  for (auto _ : state) {
    s.platform->engine().buildDrawList(s.next);
    benchmark::DoNotOptimize(s.next.quads.data());
  }
  state.counters["quads"] = static_cast<double>(s.next.quads.size());
}
BENCHMARK(BM_StillFrameBuildList);

// The comparison the backends use: the list against the one drawn, byte for byte (equal lists are
// read to their end, the worst case).
void BM_StillFrameByteCompare(benchmark::State& state) {
  AnsweringScreen s;
  bool same = false;
  for (auto _ : state) {
    same = hz::sameDrawList(s.next, s.shown);
    benchmark::DoNotOptimize(same);
  }
  if (!same) state.SkipWithError("the still frame's lists differ");
}
BENCHMARK(BM_StillFrameByteCompare);

// The alternative: hashing the list (the drawn list's hash kept instead of the list).
void BM_StillFrameHash(benchmark::State& state) {
  AnsweringScreen s;
  const std::uint64_t drawn = hashList(s.shown);
  bool same = false;
  for (auto _ : state) {
    same = hashList(s.next) == drawn;
    benchmark::DoNotOptimize(same);
  }
  if (!same) state.SkipWithError("the still frame's hashes differ");
}
BENCHMARK(BM_StillFrameHash);

// The play screen built as the Play button's fade builds it, in one tick: its sprites, labels laid
// out and shrunk to their boxes, the first question drawn, the panels of the lifelines. Untimed, each
// screen then replaces the one before it, which goes with its timeline.
void BM_PlayScreenCreation(benchmark::State& state) {
  const std::unique_ptr<hz::Headless> platform = launchGame();
  for (const char* line : {"frames 60", "step 2.6"}) platform->command(line);
  hz::Engine& engine = platform->engine();
  for (auto _ : state) {
    hz::Scene* screen = Playarea::createScene();
    state.PauseTiming();
    engine.replaceScene(screen, 0);
    engine.tick(1.0 / 60);
    engine.tick(1.0 / 60);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlayScreenCreation)->Iterations(200)->Repetitions(3);

}  // namespace
