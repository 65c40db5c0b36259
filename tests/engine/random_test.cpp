// The engine's two random streams: the game's numbers (the random seam, or the engine's own fallback
// sequence when no seam is installed) and the particles' generator. Drawing from one must not move
// the other, so a particle effect cannot change which question is drawn, nor a draw the particles.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/engine.h"

namespace {

struct Case {
  const char* name;
  bool seam;
};

class RandomStreams : public ::testing::TestWithParam<Case> {
 protected:
  std::unique_ptr<hz::Engine> make() {
    hz::EngineConfig config;
    config.assetRoot = "";
    if (GetParam().seam) {
      auto rng = std::make_shared<std::mt19937>(7u);
      config.random = [rng] { return static_cast<std::uint32_t>((*rng)()); };
    }
    return std::make_unique<hz::Engine>(std::move(config));
  }
};

// `every` other draws of the other stream between two draws of this one (0: none).
std::vector<std::uint32_t> gameDraws(hz::Engine& e, int every) {
  std::vector<std::uint32_t> out;
  for (int i = 0; i < 32; ++i) {
    for (int k = 0; k < every; ++k) e.randomMinus1To1();
    out.push_back(e.random());
  }
  return out;
}

std::vector<float> particleDraws(hz::Engine& e, int every) {
  std::vector<float> out;
  for (int i = 0; i < 32; ++i) {
    out.push_back(e.randomMinus1To1());
    for (int k = 0; k < every; ++k) e.random();
  }
  return out;
}

TEST_P(RandomStreams, ParticlesDoNotMoveTheGamesNumbers) {
  // Once the particle generator has been seeded, particles drawn between the game's numbers change
  // none of them.
  auto plain = make();
  plain->randomMinus1To1();
  const auto expected = gameDraws(*plain, 0);
  auto busy = make();
  busy->randomMinus1To1();
  EXPECT_EQ(gameDraws(*busy, 3), expected);
}

TEST_P(RandomStreams, TheGamesNumbersDoNotMoveTheParticles) {
  auto plain = make();
  const auto expected = particleDraws(*plain, 0);
  auto busy = make();
  const auto got = particleDraws(*busy, 5);
  EXPECT_EQ(got, expected);
  for (float v : got) {
    EXPECT_GE(v, -1.0f);
    EXPECT_LE(v, 1.0f);
  }
}

TEST_P(RandomStreams, BothStreamsVary) {
  auto e = make();
  const auto game = gameDraws(*e, 1);
  const auto particles = particleDraws(*e, 1);
  EXPECT_NE(game.front(), game.back());
  EXPECT_NE(particles.front(), particles.back());
}

INSTANTIATE_TEST_SUITE_P(Engine, RandomStreams,
                         ::testing::Values(Case{"WithoutSeam", false}, Case{"WithSeam", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a seam the fallback stream is the same in every run, whatever the particles did before.
TEST(RandomFallback, SameSequenceWhetherOrNotParticlesCameFirst) {
  hz::EngineConfig a;
  a.assetRoot = "";
  hz::Engine first(std::move(a));
  std::vector<std::uint32_t> fresh;
  for (int i = 0; i < 8; ++i) fresh.push_back(first.random());

  hz::EngineConfig b;
  b.assetRoot = "";
  hz::Engine second(std::move(b));
  for (int i = 0; i < 100; ++i) second.randomMinus1To1();
  std::vector<std::uint32_t> after;
  for (int i = 0; i < 8; ++i) after.push_back(second.random());
  EXPECT_EQ(after, fresh);
}

}  // namespace
