// Crash-safe settings: a child process keeps flushing a file-backed store with new content and is
// killed with SIGKILL at seeded random moments; after every kill the file must read back as exactly
// the last content the child finished flushing or the one it was writing, and the next run (a new
// child loading that file) must carry on from it.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/settings.h"
#include "platform/storage/file_settings.h"

namespace hz {
namespace {

constexpr int kKills = 1000;
constexpr int kValues = 80;
constexpr std::uint32_t kSeed = 20240610;

using Values = std::map<std::string, Settings::Value, std::less<>>;

std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Generation g's content: its number, a bool, and kValues floats under long keys, so the file spans
// more than one 4 KiB write and its length changes from one generation to the next.
Values contentOf(std::uint32_t g) {
  Values v;
  v.emplace("Generation", static_cast<float>(g));
  v.emplace("isPlaySond", g % 2 == 1);
  for (int i = 0; i < kValues; ++i) {
    const std::uint64_t h = mix(g * 1000003ull + static_cast<std::uint64_t>(i));
    // Finite floats of every magnitude, and some short ones ("0.5", "3") to vary the line lengths.
    float f = std::bit_cast<float>(static_cast<std::uint32_t>(h));
    if (!std::isfinite(f)) f = -1.5f;
    if (h >> 62 == 0) f = static_cast<float>(h >> 59) / 2;
    v.emplace("value " + std::to_string(i) + " of a key long enough to fill a page", f);
  }
  return v;
}

// Burns a given number of loop turns: a delay measured in work, not in clock time.
volatile std::uint32_t spinSink = 0;
void spin(std::uint32_t turns) {
  for (std::uint32_t i = 0; i < turns; ++i) spinSink = i;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  return names;
}

// The child: loads the file, then flushes generation after generation from the one it found,
// reporting each finished flush on the pipe. Never returns.
[[noreturn]] void flushForever(const std::string& path, int report) {
  setLogSink([](std::string_view) {});
  Settings settings(std::make_unique<FileSettingsStorage>(path));
  settings.load();
  if (settings.values().empty()) _exit(3);  // the file was unreadable
  auto g = static_cast<std::uint32_t>(settings.getFloat("Generation", -1));
  for (int n = 0; n < 100000; ++n) {
    ++g;
    for (const auto& [key, value] : contentOf(g)) {
      if (const float* f = std::get_if<float>(&value)) {
        settings.setFloat(key, *f);
      } else {
        settings.setBool(key, std::get<bool>(value));
      }
    }
    if (!settings.flush()) _exit(4);
    if (write(report, &g, sizeof g) != static_cast<ssize_t>(sizeof g)) _exit(5);
  }
  _exit(0);
}

class SettingsCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/howzat-settings-crash-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/settings.txt";
  }
  void TearDown() override {
    for (const std::string& name : entries(dir_)) unlink((dir_ + "/" + name).c_str());
    rmdir(dir_.c_str());
  }

  std::string dir_, path_;
};

TEST_F(SettingsCrash, KilledMidFlushLeavesThePreviousOrTheNewContent) {
  {
    Settings first(std::make_unique<FileSettingsStorage>(path_));
    for (const auto& [key, value] : contentOf(0)) {
      if (const float* f = std::get_if<float>(&value)) {
        first.setFloat(key, *f);
      } else {
        first.setBool(key, std::get<bool>(value));
      }
    }
    ASSERT_TRUE(first.flush());
  }
  ASSERT_NE(contentOf(1), contentOf(2));
  ASSERT_NE(Settings::serialize(contentOf(1)).size(), Settings::serialize(contentOf(3)).size());
  ASSERT_GT(Settings::serialize(contentOf(1)).size(), 4096u);

  std::mt19937 rng(kSeed);
  std::uint32_t stored = 0;  // the generation the file holds
  int newer = 0, strayMax = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      flushForever(path_, fds[1]);
    }
    close(fds[1]);

    // The moment: after 0 to 2 finished flushes, then a spin of up to a few milliseconds, which
    // lands anywhere in the next load, write, sync or rename.
    const int waitFor = static_cast<int>(rng() % 3);
    const std::uint32_t spinFor = rng() % (1u << 22);
    std::uint32_t finished = stored;
    bool ended = false;
    for (int i = 0; i < waitFor && !ended; ++i) {
      std::uint32_t g = 0;
      const ssize_t n = read(fds[0], &g, sizeof g);
      if (n == static_cast<ssize_t>(sizeof g)) {
        finished = g;
      } else if (!(n < 0 && errno == EINTR)) {
        ended = true;
      }
    }
    spin(spinFor);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "kill " << kill << ": the child stopped by itself with status " << status;
    // What the child reported before it died.
    for (std::uint32_t g = 0; read(fds[0], &g, sizeof g) == static_cast<ssize_t>(sizeof g);) finished = g;
    close(fds[0]);

    const std::string text = slurp(path_);
    const bool previous = text == Settings::serialize(contentOf(finished));
    const bool next = text == Settings::serialize(contentOf(finished + 1));
    ASSERT_TRUE(previous || next) << "kill " << kill << " (seed " << kSeed << "): the file holds neither generation "
                                  << finished << " nor " << finished + 1 << " but " << text.size()
                                  << " bytes:\n"
                                  << text.substr(0, 200);
    if (next) ++newer;

    std::vector<std::string> lines;
    LogSink previousSink = setLogSink([&](std::string_view l) { lines.emplace_back(l); });
    Settings reader(std::make_unique<FileSettingsStorage>(path_));
    reader.load();
    setLogSink(std::move(previousSink));
    // At most the line saying a temporary was removed.
    for (const std::string& line : lines) {
      EXPECT_NE(line.find("left by a save that did not finish"), std::string::npos) << "kill " << kill << ": " << line;
    }
    ASSERT_EQ(reader.values(), contentOf(next ? finished + 1 : finished)) << "kill " << kill;
    stored = next ? finished + 1 : finished;

    // The reader's start removed the temporary file of an interrupted write, if the kill left one.
    int strays = 0;
    for (const std::string& name : entries(dir_)) {
      if (name == "settings.txt") continue;
      ADD_FAILURE() << "kill " << kill << ": left in the folder after the next start: " << name;
      ++strays;
    }
    strayMax = std::max(strayMax, strays);
  }
  EXPECT_EQ(strayMax, 0) << "interrupted writes must not pile up files";
  // The run reached far enough to matter: most kills came after at least one new generation.
  EXPECT_GT(stored, static_cast<std::uint32_t>(kKills / 2));
  std::printf("settings crash: %d kills, file at generation %u, %d kills found the generation being written, "
              "at most %d stray temporary files after the next start\n",
              kKills, stored, newer, strayMax);
}

}  // namespace
}  // namespace hz
