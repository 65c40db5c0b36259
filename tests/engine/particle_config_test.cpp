#include "engine/particle_config.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>

#include "fixtures/log_capture.h"
#include "fixtures/test_folder.h"

namespace hz {
namespace {

namespace fs = std::filesystem;

std::string plist(const std::string& entries) {
  return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + entries + "</dict></plist>";
}

PlistDict parsed(const std::string& entries) {
  std::string why;
  auto d = parsePlist(plist(entries), &why);
  EXPECT_TRUE(d) << why;
  return d.value_or(PlistDict{});
}

TEST(ParticleConfig, ReadsEveryKey) {
  const char* const keys[] = {
      "duration", "particleLifespan", "particleLifespanVariance", "angle", "angleVariance", "speed",
      "speedVariance", "gravityx", "gravityy", "radialAcceleration", "radialAccelVariance",
      "tangentialAcceleration", "tangentialAccelVariance", "sourcePositionVariancex",
      "sourcePositionVariancey", "startParticleSize", "startParticleSizeVariance",
      "finishParticleSize", "finishParticleSizeVariance", "rotationStart", "rotationStartVariance",
      "rotationEnd", "rotationEndVariance"};
  // Distinct values (k + 1) * 1.25 so a key read into the wrong field shows.
  std::string entries = "<key>maxParticles</key><integer>250</integer>";
  for (size_t k = 0; k < std::size(keys); ++k) {
    entries += "<key>" + std::string(keys[k]) + "</key><real>" + std::to_string((k + 1) * 1.25) + "</real>";
  }
  const char* const colors[] = {"startColor", "startColorVariance", "finishColor", "finishColorVariance"};
  const char* const parts[] = {"Red", "Green", "Blue", "Alpha"};
  for (size_t c = 0; c < 4; ++c) {
    for (size_t p = 0; p < 4; ++p) {
      entries += "<key>" + std::string(colors[c]) + parts[p] + "</key><real>" +
                 std::to_string(0.05 * static_cast<double>(c * 4 + p + 1)) + "</real>";
    }
  }
  entries += "<key>textureFileName</key><string>Note.png</string><key>blendAdditive</key><true/>";
  entries += "<key>someEditorKey</key><string>ignored</string><key>emitterType</key><real>0</real>";

  test::LogCapture logs;
  const ParticleConfig c = particleConfigFromPlist(parsed(entries));
  EXPECT_TRUE(logs.lines.empty());
  EXPECT_EQ(c.maxParticles, 250);
  const float got[] = {c.duration, c.particleLifespan, c.particleLifespanVariance, c.angle,
                       c.angleVariance, c.speed, c.speedVariance, c.gravityx, c.gravityy,
                       c.radialAcceleration, c.radialAccelerationVariance, c.tangentialAcceleration,
                       c.tangentialAccelerationVariance, c.sourcePositionVariancex,
                       c.sourcePositionVariancey, c.startParticleSize, c.startParticleSizeVariance,
                       c.finishParticleSize, c.finishParticleSizeVariance, c.rotationStart,
                       c.rotationStartVariance, c.rotationEnd, c.rotationEndVariance};
  for (size_t k = 0; k < std::size(keys); ++k) {
    EXPECT_FLOAT_EQ(got[k], static_cast<float>((k + 1) * 1.25)) << keys[k];
  }
  const ParticleColor* cols[] = {&c.startColor, &c.startColorVariance, &c.finishColor,
                                 &c.finishColorVariance};
  for (size_t i = 0; i < 4; ++i) {
    const float v[] = {cols[i]->r, cols[i]->g, cols[i]->b, cols[i]->a};
    for (size_t p = 0; p < 4; ++p) {
      EXPECT_FLOAT_EQ(v[p], static_cast<float>(0.05 * static_cast<double>(i * 4 + p + 1)))
          << colors[i] << parts[p];
    }
  }
  EXPECT_EQ(c.textureFileName, "Note.png");
  EXPECT_TRUE(c.blendAdditive);
  EXPECT_EQ(c.emitterType, 0);
  EXPECT_FLOAT_EQ(c.emissionRate(), 250 / 2.5f);
}

TEST(ParticleConfig, MissingKeysKeepTheDefaults) {
  const ParticleConfig defaults;
  const ParticleConfig c = particleConfigFromPlist(parsed("<key>speed</key><real>80</real>"));
  EXPECT_EQ(c.speed, 80);
  EXPECT_EQ(c.maxParticles, defaults.maxParticles);
  EXPECT_EQ(c.duration, -1);
  EXPECT_EQ(c.particleLifespan, defaults.particleLifespan);
  EXPECT_EQ(c.finishParticleSize, -1);
  EXPECT_EQ(c.startColor.a, defaults.startColor.a);
  EXPECT_EQ(c.textureFileName, "");
  EXPECT_FALSE(c.blendAdditive);
}

TEST(ParticleConfig, ClampsSillyValues) {
  struct Case {
    const char* entries;
    std::function<bool(const ParticleConfig&)> ok;
    const char* what;
  };
  const Case cases[] = {
      {"<key>maxParticles</key><integer>-5</integer>", [](auto& c) { return c.maxParticles == 0; },
       "negative count"},
      {"<key>maxParticles</key><real>1e300</real>",
       [](auto& c) { return c.maxParticles == ParticleConfig::kMaxParticlesCap; }, "huge count"},
      {"<key>maxParticles</key><real>12.6</real>", [](auto& c) { return c.maxParticles == 13; },
       "fractional count"},
      {"<key>particleLifespan</key><real>-2</real>",
       [](auto& c) { return c.particleLifespan == 0 && c.emissionRate() == 0; }, "negative life"},
      {"<key>duration</key><real>-7</real>", [](auto& c) { return c.duration == -1; }, "forever"},
      {"<key>angleVariance</key><real>-30</real>", [](auto& c) { return c.angleVariance == 30; },
       "negative variance"},
      {"<key>startColorRed</key><real>3</real><key>startColorGreen</key><real>-1</real>",
       [](auto& c) { return c.startColor.r == 1 && c.startColor.g == 0; }, "colour range"},
      {"<key>startParticleSize</key><real>-4</real>",
       [](auto& c) { return c.startParticleSize == 0; }, "negative size"},
      {"<key>finishParticleSize</key><real>-9</real>",
       [](auto& c) { return c.finishParticleSize == -1; }, "finish size"},
      {"<key>speed</key><real>1e200</real>",
       [](auto& c) { return std::isfinite(c.speed) && c.speed > 1e29f; }, "beyond float"},
      {"<key>blendFuncDestination</key><integer>1</integer>", [](auto& c) { return c.blendAdditive; },
       "additive from the blend function"},
      {"<key>blendFuncDestination</key><integer>1</integer><key>blendAdditive</key><false/>",
       [](auto& c) { return !c.blendAdditive; }, "explicit key wins"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.ok(particleConfigFromPlist(parsed(c.entries)))) << c.what;
  }
}

TEST(ParticleConfig, OtherEmitterTypesRunAsGravityWithOneLine) {
  test::LogCapture logs;
  const ParticleConfig c =
      particleConfigFromPlist(parsed("<key>emitterType</key><integer>1</integer>"), "Radial.plist");
  EXPECT_EQ(c.emitterType, 0);
  ASSERT_EQ(logs.lines.size(), 1u);
  EXPECT_NE(logs.lines[0].find("\"Radial.plist\""), std::string::npos) << logs.lines[0];
}

TEST(ParticleConfig, LoadingReportsOneLineNamingTheFile) {
  const fs::path root = test::freshTestFolder("particle_assets");
  std::ofstream(root / "Good.plist") << plist("<key>maxParticles</key><integer>42</integer>");
  std::ofstream(root / "Bad.plist") << plist("<key>maxParticles</key><integer>lots</integer>");
  std::ofstream(root / "Cut.plist") << plist("").substr(0, 30);
  AssetStore assets(root.string());
  {
    test::LogCapture logs;
    auto good = loadParticleConfig(assets, "Good.plist");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->maxParticles, 42);
    EXPECT_TRUE(logs.lines.empty());
  }
  for (const char* file : {"Missing.plist", "Bad.plist", "Cut.plist", "../Good.plist"}) {
    test::LogCapture logs;
    EXPECT_FALSE(loadParticleConfig(assets, file)) << file;
    ASSERT_EQ(logs.lines.size(), 1u) << file;
    EXPECT_EQ(logs.lines[0].rfind(std::string("Could not load particles \"") + file + "\": ", 0), 0u)
        << logs.lines[0];
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace hz
