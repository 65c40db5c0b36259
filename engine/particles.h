// Particle systems: a gravity-mode emitter described by a particle file (see particle_config.h).
//
//   auto* notes = hz::ParticleSystem::create("20Rsparticle.plist");
//   notes->setPosition({512, 768});
//   notes->setAutoRemoveOnFinish(true);      // leaves its parent once emission ended and all died
//   layer->addChild(notes, 50);
//
// A missing or malformed file is one log line and an empty system that emits nothing. Position
// types: Free (particles stay where they were born in the world when the emitter moves), Relative
// (they move with the emitter's parent), Grouped (they move with the emitter itself). Randomness comes
// from the engine's generator, so a seeded run is reproducible.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/drawlist.h"
#include "engine/node.h"
#include "engine/particle_config.h"

namespace hz {

class ParticleSystem : public Node {
 public:
  enum class PositionType { Free, Relative, Grouped };

  explicit ParticleSystem(std::string_view file);
  ~ParticleSystem() override;
  static ParticleSystem* create(std::string_view file);

  void setPositionType(PositionType t) { positionType_ = t; }
  PositionType positionType() const { return positionType_; }
  void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
  void stopSystem() { active_ = false; }
  void resetSystem();
  bool active() const { return active_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::string& file() const { return file_; }
  bool loaded() const { return config_.has_value(); }

  // Advances the simulation; the engine calls it every frame the game is not paused.
  void update(double dt);

  std::string_view className() const override { return "Particles"; }
  void describe(JsonWriter& out) const override;
  void draw(DrawList& list, const Affine& world, float opacity, Color3 color) const override;

 protected:
  void onEnter() override;
  void onExit() override;

 private:
  struct Particle {
    Vec2 pos;       // in the space given by the position type
    Vec2 start;     // birth point in that space, for radial directions
    Vec2 dir;       // velocity
    float radialAccel, tangentialAccel;
    float size, sizeDelta;
    float rotation, rotationDelta;
    float color[4], colorDelta[4];
    float life;
  };
  void emit();
  Vec2 emitterPoint() const;

  std::string file_;
  std::optional<ParticleConfig> config_;
  std::uint32_t texture_ = 0;
  Size textureSize_;
  PositionType positionType_ = PositionType::Free;
  bool autoRemove_ = false;
  bool active_ = true;
  double elapsed_ = 0;
  double emitCounter_ = 0;
  std::vector<Particle> particles_;
};

}  // namespace hz
