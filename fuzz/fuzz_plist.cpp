// Property-list reader: any bytes either parse to a dictionary or give nullopt and a message; a parsed
// dictionary's accessors and the particle description built from it stay within their documented ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/log.h"
#include "engine/particle_config.h"
#include "engine/plist.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hz::setLogSink([](std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string why;
  const auto dict = hz::parsePlist(text, &why);
  if (!dict) {
    if (why.empty()) std::abort();  // every refusal says why
    return 0;
  }
  for (const auto& [key, value] : dict->values) {
    if (!dict->has(key)) std::abort();
    (void)dict->number(key, 0.5);
    (void)dict->string(key);
    (void)dict->boolean(key, false);
  }
  const hz::ParticleConfig config = hz::particleConfigFromPlist(*dict, "fuzz.plist");
  if (config.maxParticles < 0 || config.maxParticles > hz::ParticleConfig::kMaxParticlesCap) std::abort();
  if (!(config.particleLifespan >= 0) || !(config.startParticleSize >= 0)) std::abort();
  const float rate = config.emissionRate();
  if (std::isnan(rate) || rate < 0) std::abort();
  return 0;
}
