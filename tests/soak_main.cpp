// howzat-soak: the monkey for a long time. Runs seeds one after another (each a fresh game process
// state) until the events are done, then prints the figures. A failure prints its seed and event.
//
//   howzat-soak [--events N] [--first-seed S] [--per-seed N]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "abuse/monkey.h"

int main(int argc, char** argv) {
  std::uint64_t events = 1000000, perSeed = 20000;
  std::uint32_t seed = 1000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--events")) events = std::strtoull(argv[i + 1], nullptr, 10);
    if (!std::strcmp(argv[i], "--first-seed")) seed = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
    if (!std::strcmp(argv[i], "--per-seed")) perSeed = std::strtoull(argv[i + 1], nullptr, 10);
  }
  hz::setLogSink([](std::string_view) {});
  std::uint64_t done = 0, games = 0, verdicts = 0, seeds = 0;
  while (done < events) {
    Monkey m(seed, HOWZAT_DEFAULT_ASSETS);
    const MonkeyResult r = m.run(std::min(perSeed, events - done));
    done += r.events;
    games += r.games;
    verdicts += r.verdicts;
    ++seeds;
    if (!r.ok) {
      std::printf("FAILED after %llu events: %s\n", static_cast<unsigned long long>(done), r.failure.c_str());
      return 1;
    }
    ++seed;
  }
  std::printf("soak: %llu events, %llu games, %llu verdicts, %llu seeds, 0 failures\n",
              static_cast<unsigned long long>(done), static_cast<unsigned long long>(games),
              static_cast<unsigned long long>(verdicts), static_cast<unsigned long long>(seeds));
  return 0;
}
