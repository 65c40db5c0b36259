/*
 * Turns a particle property list into a ParticleConfig whose numbers are already within usable
 * ranges. Loading reads the bytes, parses them into a dictionary and converts that field by field,
 * starting from the struct's defaults. The small lambdas in the conversion each carry one rule
 * (plain number, size of a spread, or 0 to 1), so a field's limits follow from the lambda that
 * reads it plus any clamp just after. Some reads use an earlier result as their default, so their
 * order matters.
 */
#include "engine/particle_config.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"

namespace hz {

// With 100 particles living 2 seconds each, 50 births per second keep the count level. The test
// also avoids dividing by zero.
float ParticleConfig::emissionRate() const {
  return particleLifespan > 0 ? static_cast<float>(maxParticles) / particleLifespan : 0.0f;
}

namespace {

// Reals are finite (the reader refuses others) but may be far outside float range.
float toFloat(double v) {
  // Converting a double beyond float's range (about 3.4e38) is undefined, so 1e300 becomes 1e30
  // first.
  constexpr double kLimit = 1e30;
  return static_cast<float>(std::clamp(v, -kLimit, kLimit));
}

int toInt(double v, int lo, int hi) {
  // Clamped while still a double, because casting a value outside int's range is undefined. Halves
  // round away from zero, so 2.5 gives 3.
  return static_cast<int>(std::clamp(std::round(v), static_cast<double>(lo), static_cast<double>(hi)));
}

}  // namespace

ParticleConfig particleConfigFromPlist(const PlistDict& d, std::string_view source) {
  ParticleConfig c;
  // field is both the default and the target, so a missing key leaves it unchanged.
  auto f = [&](std::string_view key, float& field) { field = toFloat(d.number(key, field)); };
  // Variances spread both ways, so only their size counts.
  auto spread = [&](std::string_view key, float& field) {
    field = std::fabs(toFloat(d.number(key, field)));
  };
  auto unit = [&](std::string_view key, float& field) {
    field = std::clamp(toFloat(d.number(key, field)), 0.0f, 1.0f);
  };
  auto color = [&](std::string_view prefix, ParticleColor& col) {
    const std::string p(prefix);
    unit(p + "Red", col.r);
    unit(p + "Green", col.g);
    unit(p + "Blue", col.b);
    unit(p + "Alpha", col.a);
  };

  c.maxParticles = toInt(d.number("maxParticles", c.maxParticles), 0, ParticleConfig::kMaxParticlesCap);
  f("duration", c.duration);
  // Any negative duration becomes exactly -1, so -3 and -1 give the same config.
  if (c.duration < 0) {
    c.duration = -1;
  }
  f("particleLifespan", c.particleLifespan);
  c.particleLifespan = std::max(c.particleLifespan, 0.0f);
  spread("particleLifespanVariance", c.particleLifespanVariance);
  f("angle", c.angle);
  spread("angleVariance", c.angleVariance);
  f("speed", c.speed);
  spread("speedVariance", c.speedVariance);
  f("gravityx", c.gravityx);
  f("gravityy", c.gravityy);
  f("radialAcceleration", c.radialAcceleration);
  spread("radialAccelerationVariance", c.radialAccelerationVariance);
  // Reads the same field again with the first result as default. The short key wins when both are
  // present (5 then 8 gives 8), and the long one stands when it is alone.
  spread("radialAccelVariance", c.radialAccelerationVariance);
  f("tangentialAcceleration", c.tangentialAcceleration);
  spread("tangentialAccelerationVariance", c.tangentialAccelerationVariance);
  spread("tangentialAccelVariance", c.tangentialAccelerationVariance);
  spread("sourcePositionVariancex", c.sourcePositionVariancex);
  spread("sourcePositionVariancey", c.sourcePositionVariancey);
  f("startParticleSize", c.startParticleSize);
  c.startParticleSize = std::max(c.startParticleSize, 0.0f);
  spread("startParticleSizeVariance", c.startParticleSizeVariance);
  f("finishParticleSize", c.finishParticleSize);
  // Negative sizes collapse to the -1 marker and not to 0, since 0 is a real finish size.
  if (c.finishParticleSize < 0) {
    c.finishParticleSize = -1;
  }
  spread("finishParticleSizeVariance", c.finishParticleSizeVariance);
  f("rotationStart", c.rotationStart);
  spread("rotationStartVariance", c.rotationStartVariance);
  f("rotationEnd", c.rotationEnd);
  spread("rotationEndVariance", c.rotationEndVariance);
  color("startColor", c.startColor);
  color("startColorVariance", c.startColorVariance);
  color("finishColor", c.finishColor);
  color("finishColorVariance", c.finishColorVariance);
  c.textureFileName = d.string("textureFileName");
  c.blendFuncSource = toInt(d.number("blendFuncSource", c.blendFuncSource), 0, 0xFFFF);
  c.blendFuncDestination = toInt(d.number("blendFuncDestination", c.blendFuncDestination), 0, 0xFFFF);
  // The default depends on blendFuncDestination, so this must stay after the line that reads it.
  // An explicit blendAdditive key overrides it either way.
  c.blendAdditive = d.boolean("blendAdditive", c.blendFuncDestination == 1);

  const int type = toInt(d.number("emitterType", 0), -1000000, 1000000);
  if (type != 0) {
    log("Particles \"%s\": emitter type %d is not supported; using gravity",
        AssetStore::printable(source).c_str(), type);
  }
  c.emitterType = 0;
  return c;
}

std::optional<ParticleConfig> loadParticleConfig(const AssetStore& assets, std::string_view file) {
  // Shared by both steps, so the single log line below serves a failed read and a failed parse
  // alike.
  std::string why;
  if (auto bytes = assets.tryRead(file, &why)) {
    // text is only a view into bytes, which must stay alive until parsing is done.
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (auto dict = parsePlist(text, &why)) {
      return particleConfigFromPlist(*dict, file);
    }
  }
  log("Could not load particles \"%s\": %s", AssetStore::printable(file).c_str(), why.c_str());
  return std::nullopt;
}

}  // namespace hz
