// A short monkey run: tens of thousands of random events on the real game, invariants after each.
#include <gtest/gtest.h>

#include <cstdio>

#include "monkey.h"

namespace {

TEST(Monkey, ShortRunKeepsEveryInvariant) {
  std::uint64_t events = 0, games = 0, verdicts = 0;
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    Monkey m(seed);
    const MonkeyResult r = m.run(10000);
    ASSERT_TRUE(r.ok) << r.failure;
    events += r.events;
    games += r.games;
    verdicts += r.verdicts;
  }
  std::printf("monkey: %llu events, %llu games, %llu verdicts, 0 failures\n",
              static_cast<unsigned long long>(events), static_cast<unsigned long long>(games),
              static_cast<unsigned long long>(verdicts));
  EXPECT_EQ(events, 50000u);
  EXPECT_GT(games, 5u) << "the monkey should reach the play screen again and again";
  EXPECT_GT(verdicts, 0u) << "and lock answers";
}

// The controls the engine keeps for the keys and the browser's mirror, checked after every frame of
// random play: none of the game's changes goes unseen.
TEST(Monkey, KeptControlsFollowEveryFrameOfTheGame) {
  for (std::uint32_t seed : {11u, 12u}) {
    Monkey m(seed);
    m.checkControlsEveryFrame();
    const MonkeyResult r = m.run(1500);
    ASSERT_TRUE(r.ok) << r.failure;
    EXPECT_GT(r.games, 0u) << "the monkey should reach the play screen";
  }
}

}  // namespace
