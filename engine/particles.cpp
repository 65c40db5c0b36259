/*
 * Simulates and draws one particle emitter as a scene node. The constructor fetches a
 * configuration and texture from the engine; from then on update() spawns through emit(), moves
 * the live particles and drops the dead ones, and draw() turns the survivors into quads. Entering
 * the scene registers the node with the engine, and leaving it or being destroyed unregisters it.
 * Stored positions are in a space chosen by positionType_, so emitterPoint() and draw() must agree
 * on what each type means.
 */
#include "engine/particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/engine.h"
#include "engine/json.h"
#include "engine/pictures.h"

namespace hz {
namespace {
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
}  // namespace

ParticleSystem::ParticleSystem(std::string_view file) : file_(file) {
  config_ = engine().particleConfig(file);
  if (config_ && !config_->textureFileName.empty()) {
    // Pictures keeps its entries in a vector, so a later get() may move them; the id and size are
    // copied out here instead of keeping the reference.
    const Picture& p = engine().pictures().get(config_->textureFileName);
    texture_ = p.id;
    textureSize_ = {static_cast<float>(p.width), static_cast<float>(p.height)};
  }
  if (!config_) active_ = false;
}

// Repeats what onExit() does, so that the engine keeps no pointer to a node destroyed without
// leaving the scene first.
ParticleSystem::~ParticleSystem() { engine().removeParticles(this); }

ParticleSystem* ParticleSystem::create(std::string_view file) { return make<ParticleSystem>(file); }

// Live particles vanish at once instead of dying out. Without a configuration the system stays
// inactive.
void ParticleSystem::resetSystem() {
  active_ = config_.has_value();
  elapsed_ = 0;
  emitCounter_ = 0;
  particles_.clear();
}

void ParticleSystem::onEnter() {
  Node::onEnter();
  engine().addParticles(this);
}

void ParticleSystem::onExit() {
  engine().removeParticles(this);
  Node::onExit();
}

Vec2 ParticleSystem::emitterPoint() const {
  // Where a new particle is born, in the space its position is kept in.
  const Vec2 anchorPoint{anchor().x * contentSize().width, anchor().y * contentSize().height};
  // With a 100 x 50 content size and an anchor of (0.5, 0.5) the anchor point is (50, 25).
  // Relative ignores it and uses the node's position within its parent.
  switch (positionType_) {
    case PositionType::Free: return convertToWorldSpace(anchorPoint);
    case PositionType::Relative: return position();
    case PositionType::Grouped: return anchorPoint;
  }
  return {};
}

// Needs config_ to be set, which update() checks before calling. The order of the random draws
// matters: changing it changes what a seeded run produces.
void ParticleSystem::emit() {
  const ParticleConfig& c = *config_;
  Engine& e = engine();
  auto var = [&](float base, float v) { return base + v * e.randomMinus1To1(); };
  Particle p{};
  p.life = std::max(0.0f, var(c.particleLifespan, c.particleLifespanVariance));
  // Leaves before the divisions by life below, so a particle that would be born dead is simply not
  // added.
  if (p.life <= 0) return;
  const Vec2 origin = emitterPoint();
  p.pos = {origin.x + c.sourcePositionVariancex * e.randomMinus1To1(),
           origin.y + c.sourcePositionVariancey * e.randomMinus1To1()};
  // The origin without the random offset, so radial acceleration points away from the emitter's
  // centre.
  p.start = origin;
  const float angle = var(c.angle, c.angleVariance) * kDegToRad;
  const float speed = var(c.speed, c.speedVariance);
  p.dir = {std::cos(angle) * speed, std::sin(angle) * speed};
  p.radialAccel = var(c.radialAcceleration, c.radialAccelerationVariance);
  p.tangentialAccel = var(c.tangentialAcceleration, c.tangentialAccelerationVariance);
  p.size = std::max(0.0f, var(c.startParticleSize, c.startParticleSizeVariance));
  // A negative finish size means the particle keeps its starting size for life.
  if (c.finishParticleSize < 0) {
    p.sizeDelta = 0;
  } else {
    // Change per second: growing from 10 to 30 over a life of 4 gives 5.
    p.sizeDelta = (std::max(0.0f, var(c.finishParticleSize, c.finishParticleSizeVariance)) - p.size) / p.life;
  }
  p.rotation = var(c.rotationStart, c.rotationStartVariance);
  p.rotationDelta = (var(c.rotationEnd, c.rotationEndVariance) - p.rotation) / p.life;
  const float sc[4] = {c.startColor.r, c.startColor.g, c.startColor.b, c.startColor.a};
  const float sv[4] = {c.startColorVariance.r, c.startColorVariance.g, c.startColorVariance.b,
                       c.startColorVariance.a};
  const float fc[4] = {c.finishColor.r, c.finishColor.g, c.finishColor.b, c.finishColor.a};
  const float fv[4] = {c.finishColorVariance.r, c.finishColorVariance.g, c.finishColorVariance.b,
                       c.finishColorVariance.a};
  for (int i = 0; i < 4; ++i) {
    const float s = std::clamp(var(sc[i], sv[i]), 0.0f, 1.0f);
    const float f = std::clamp(var(fc[i], fv[i]), 0.0f, 1.0f);
    p.color[i] = s;
    p.colorDelta[i] = (f - s) / p.life;
  }
  particles_.push_back(p);
}

void ParticleSystem::update(double dtd) {
  if (!config_) return;
  const ParticleConfig& c = *config_;
  const float dt = static_cast<float>(dtd);
  if (active_) {
    const float rate = c.emissionRate();
    if (rate > 0) {
      emitCounter_ += dtd;
      const double every = 1.0 / rate;
      // emitCounter_ is unspent time in seconds. At a rate of 20 a particle is due every 0.05, so
      // a step of 0.12 emits two and carries 0.02 over. The time is spent even when emit() adds
      // nothing, so the loop ends.
      while (emitCounter_ >= every && static_cast<int>(particles_.size()) < c.maxParticles) {
        emit();
        emitCounter_ -= every;
      }
      // Drops the backlog while full; otherwise it would burst out as soon as particles died.
      if (static_cast<int>(particles_.size()) >= c.maxParticles) emitCounter_ = 0;
    }
    elapsed_ += dtd;
    // A negative duration emits without end.
    if (c.duration >= 0 && elapsed_ >= c.duration) active_ = false;
  }
  for (Particle& p : particles_) {
    p.life -= dt;
    if (p.life <= 0) continue;
    Vec2 radial{0, 0};
    const Vec2 off = p.pos - p.start;
    const float len = std::sqrt(off.x * off.x + off.y * off.y);
    // A particle still exactly at its start has no direction; zero avoids dividing by zero.
    if (len > 0) radial = {off.x / len, off.y / len};
    // The radial direction turned by 90 degrees: (1, 0) becomes (0, 1). It must be taken before
    // radial is scaled on the next line.
    const Vec2 tangential{-radial.y * p.tangentialAccel, radial.x * p.tangentialAccel};
    radial = radial * p.radialAccel;
    const Vec2 accel{radial.x + tangential.x + c.gravityx, radial.y + tangential.y + c.gravityy};
    p.dir = p.dir + accel * dt;
    p.pos = p.pos + p.dir * dt;
    p.size = std::max(0.0f, p.size + p.sizeDelta * dt);
    p.rotation += p.rotationDelta * dt;
    for (int i = 0; i < 4; ++i) p.color[i] = std::clamp(p.color[i] + p.colorDelta[i] * dt, 0.0f, 1.0f);
  }
  std::erase_if(particles_, [](const Particle& p) { return p.life <= 0; });
  // Waits for the last particle after emission stops. Kept as the final statement, so no member is
  // touched once the node has left its parent.
  if (autoRemove_ && !active_ && particles_.empty() && parent()) removeFromParent(true);
}

void ParticleSystem::describe(JsonWriter& out) const {
  out.key("particles").beginObject();
  out.key("file").value(file_);
  out.key("loaded").value(config_.has_value());
  out.key("active").value(active_);
  out.key("count").value(static_cast<std::int64_t>(particles_.size()));
  out.endObject();
}

void ParticleSystem::draw(DrawList& list, const Affine& world, float opacity, Color3 color) const {
  if (particles_.empty() || !config_) return;
  // Particles are kept in world, parent or own space; bring each into world space.
  Affine toWorld = Affine::identity();
  if (positionType_ == PositionType::Grouped) {
    toWorld = world;
  } else if (positionType_ == PositionType::Relative && parent()) {
    toWorld = parent()->nodeToWorld();
  }
  const Blend blend = config_->blendAdditive ? Blend::Additive : Blend::Alpha;
  for (const Particle& p : particles_) {
    const float half = p.size / 2;
    const float r = -p.rotation * kDegToRad;
    const float cr = std::cos(r), sr = std::sin(r);
    // The quad spans -1 to 1, so scaling by half the size makes it the full size: 32 gives -16 to
    // 16 around the position.
    const Affine local{cr * half, sr * half, -sr * half, cr * half, p.pos.x, p.pos.y};
    const Affine m = toWorld * local;
    // Tint channels already run to 255, while alpha and opacity are fractions: 1.0 at opacity 0.5
    // becomes 127.
    const Color4 c{static_cast<std::uint8_t>(p.color[0] * color.r), static_cast<std::uint8_t>(p.color[1] * color.g),
                   static_cast<std::uint8_t>(p.color[2] * color.b),
                   static_cast<std::uint8_t>(p.color[3] * opacity * 255.0f)};
    DrawQuad& q = pushQuad(list, m, {{-1, -1}, {2, 2}}, c);
    // No texture named, or one that stands in as 0 x 0, draws plain coloured squares.
    q.kind = textureSize_.width > 0 ? DrawQuad::Kind::Picture : DrawQuad::Kind::Solid;
    q.texture = texture_;
    q.blend = blend;
  }
}

}  // namespace hz
