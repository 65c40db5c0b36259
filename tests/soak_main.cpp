// howzat-soak: the monkey for a long time. Runs seeds one after another (each a fresh game process
// state) until the events are done, then prints the figures. A failure prints its seed and event.
//
//   howzat-soak [--events N] [--first-seed S] [--per-seed N]
//
// A bad option or number is one line on stderr naming the option, what it needs and what it got,
// then the usage (exit 2), as the game's programs do.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "abuse/monkey.h"

namespace {

constexpr const char* kUsage =
    "usage: howzat-soak [--events N] [--first-seed S] [--per-seed N]\n"
    "  --events N      monkey events in all, 1 to 1000000000000 (default 1000000)\n"
    "  --first-seed S  the first seed, 0 to 4294967295 (default 1000); each next seed is one more\n"
    "  --per-seed N    events for one seed before the next, 1 to 1000000000000 (default 20000)\n";

// A whole number from `low` to `high`, the whole text and nothing else.
bool parseNumber(std::string_view text, std::uint64_t low, std::uint64_t high, std::uint64_t* out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size() && *out >= low && *out <= high;
}

struct Options {
  std::uint64_t events = 1000000, firstSeed = 1000, perSeed = 20000;
  bool help = false;
};

bool parseOptions(int argc, char** argv, Options* out, std::string* error) {
  struct Entry {
    std::string_view flag;
    std::uint64_t low, high;
    std::uint64_t* value;
  };
  const Entry entries[] = {
      {"--events", 1, 1000000000000ULL, &out->events},
      {"--first-seed", 0, 4294967295ULL, &out->firstSeed},
      {"--per-seed", 1, 1000000000000ULL, &out->perSeed},
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      out->help = true;
      continue;
    }
    const Entry* e = nullptr;
    for (const Entry& candidate : entries) {
      if (candidate.flag == a) e = &candidate;
    }
    if (!e) {
      *error = "unknown option " + std::string(a);
      return false;
    }
    const std::string needs =
        std::string(a) + " needs a whole number from " + std::to_string(e->low) + " to " + std::to_string(e->high);
    if (i + 1 >= argc) {
      *error = needs;
      return false;
    }
    const std::string_view v = argv[++i];
    if (!parseNumber(v, e->low, e->high, e->value)) {
      *error = needs + " (got " + std::string(v) + ")";
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!parseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "howzat-soak: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  hz::setLogSink([](std::string_view) {});
  auto seed = static_cast<std::uint32_t>(options.firstSeed);
  std::uint64_t done = 0, games = 0, verdicts = 0, seeds = 0;
  while (done < options.events) {
    Monkey m(seed, HOWZAT_DEFAULT_ASSETS);
    const MonkeyResult r = m.run(std::min(options.perSeed, options.events - done));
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
