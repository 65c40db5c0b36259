// Particle description files: the settings of a gravity-mode emitter, read from a property list.
//
//   if (auto config = hz::loadParticleConfig(assets, "20Rsparticle.plist")) {
//     float perSecond = config->emissionRate();
//     ...
//   }  // else one line was logged and the caller makes an empty system
//
// Keys are the file's own names (maxParticles, particleLifespan, startColorRed, ...). Missing keys keep
// the defaults below, unknown keys are ignored, and out-of-range values are clamped (see the fields).
// The acceleration variances are read from radialAccelVariance / tangentialAccelVariance, the names
// editors write (or the spelled-out ...AccelerationVariance). Angles are in degrees, sizes in design units, times in seconds, colours 0..1.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/assets.h"
#include "engine/plist.h"

namespace hz {

struct ParticleColor {
  float r = 1, g = 1, b = 1, a = 1;
};

struct ParticleConfig {
  static constexpr int kMaxParticlesCap = 10000;

  int maxParticles = 100;   // Clamped to 0..kMaxParticlesCap
  float duration = -1;      // Seconds of emission; -1 (any negative) = forever
  float particleLifespan = 1, particleLifespanVariance = 0;  // Lifespan clamped to >= 0
  float angle = 90, angleVariance = 0;
  float speed = 0, speedVariance = 0;
  float gravityx = 0, gravityy = 0;
  float radialAcceleration = 0, radialAccelerationVariance = 0;
  float tangentialAcceleration = 0, tangentialAccelerationVariance = 0;
  float sourcePositionVariancex = 0, sourcePositionVariancey = 0;
  float startParticleSize = 16, startParticleSizeVariance = 0;  // Start size clamped to >= 0
  float finishParticleSize = -1, finishParticleSizeVariance = 0;  // -1 = keep the start size
  float rotationStart = 0, rotationStartVariance = 0;
  float rotationEnd = 0, rotationEndVariance = 0;
  ParticleColor startColor{1, 1, 1, 1}, startColorVariance{0, 0, 0, 0};
  ParticleColor finishColor{1, 1, 1, 0}, finishColorVariance{0, 0, 0, 0};
  std::string textureFileName;
  // Additive blending: the blendAdditive key, or when it is absent, a blendFuncDestination of 1 (GL_ONE)
  // as some editors write it.
  bool blendAdditive = false;
  int blendFuncSource = 770, blendFuncDestination = 771;  // GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA
  int emitterType = 0;  // 0 = gravity, the only kind; others are logged and run as gravity

  // Particles born per second so that maxParticles are alive at once; 0 when the lifespan is 0.
  float emissionRate() const;
};

// `source` names the file in the one log line about an unsupported emitter type.
ParticleConfig particleConfigFromPlist(const PlistDict& dict, std::string_view source = "particles");

// nullopt after one log line naming the file when it is missing or malformed.
std::optional<ParticleConfig> loadParticleConfig(const AssetStore& assets, std::string_view file);

}  // namespace hz
