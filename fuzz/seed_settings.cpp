// Writes the settings seeds of the fuzz corpus, each made by Settings::serialize:
//   build/fuzz/seed_settings fuzz/corpus/settings
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include "engine/settings.h"

namespace {

void write(const std::string& dir, const char* name, const hz::Settings& s) {
  std::ofstream(dir + "/" + name, std::ios::binary) << hz::Settings::serialize(s.values());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: seed_settings DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  hz::Settings game(std::make_unique<hz::MemorySettingsStorage>());
  game.setBool("isPlaySond", true);
  game.setFloat("MusicVolume", 0.5f);
  game.setFloat("EffectsVolume", 1.0f);
  write(dir, "game.txt", game);

  hz::Settings odd(std::make_unique<hz::MemorySettingsStorage>());
  odd.setFloat("tiny", std::numeric_limits<float>::denorm_min());
  odd.setFloat("big", -std::numeric_limits<float>::max());
  odd.setFloat("negative zero", -0.0f);
  odd.setFloat("inf", std::numeric_limits<float>::infinity());
  odd.setFloat("nan", std::numeric_limits<float>::quiet_NaN());
  odd.setBool("key with spaces: and\nnewline", false);
  odd.setBool("", true);
  odd.setFloat("end 3", 2.5f);
  write(dir, "odd-keys.txt", odd);

  hz::Settings empty(std::make_unique<hz::MemorySettingsStorage>());
  write(dir, "empty.txt", empty);
  return 0;
}
