/*
 * Builds labels and sprites, and adds press feedback, particles and sounds to nodes the caller
 * already has. The builders attach what they create to the given parent, or return it unattached
 * when the parent is null, and the sprite builders share one private helper. The press effects
 * look at the node's running actions first, so what else animates a node decides whether it
 * pulses. Sounds go through the shared playEffect.
 */
#include "ui/widgets/Widgets.h"

#include "core/GameState.h"
#include "engine/action.h"
#include "engine/engine.h"
#include "engine/particles.h"
#include "ui/Helpers.h"

using namespace hz::act;

namespace widgets {
namespace {

constexpr const char* kToolParticles = "Tool_Completion_Particle.plist";
constexpr const char* kSystemFont = "Arial Rounded MT Bold";

hz::Sprite* addSprite(hz::Node* parent, std::string_view file, hz::Vec2 position) {
  hz::Sprite* s = hz::Sprite::create(file);
  s->setPosition(position);
  if (parent) parent->addChild(s);
  return s;
}

}  // namespace

// Being a mean, the result need not fit either axis: content 400 by 50 asked into 200 by 50 gives
// (0.5 + 1) / 2 = 0.75, which makes the label 300 wide.
float getDisplayScale(float width, float height, const hz::Label* label) {
  if (!label) return 1.0f;
  const hz::Size content = label->contentSize();
  const float sx = content.width > 0 ? width / content.width : 1.0f;
  const float sy = content.height > 0 ? height / content.height : 1.0f;
  return (sx + sy) * 0.5f;
}

void TapEffect(hz::Node* node) {
  // The current scale is taken as the one to return to. A second pulse started halfway through the
  // first would read a shrunken scale and leave the node smaller for good.
  if (!node || node->runningActions() > 0) return;
  const float sx = node->scaleX(), sy = node->scaleY();
  node->runAction(sequence(scaleTo(0.3, sx - 0.1f, sy - 0.1f), scaleTo(0.2, sx, sy)));
}

void AddParticleWithEffects(hz::Node* node) {
  if (!node) return;
  // Only the pulse depends on the node being idle; the particles and the sound come with each
  // call.
  if (node->runningActions() == 0) {
    const float sx = node->scaleX(), sy = node->scaleY();
    node->runAction(easeBounceOut(sequence(scaleTo(0.3, sx - 0.1f, sy - 0.1f), scaleTo(0.2, sx, sy))));
  }
  hz::ParticleSystem* p = hz::ParticleSystem::create(kToolParticles);
  const hz::Size s = node->contentSize();
  // A child's position is in the node's own space, so half the content size is its centre: 200 by
  // 100 gives (100, 50).
  p->setPosition(s.width / 2, s.height / 2);
  node->addChild(p, 1000);
  playEffect("ParticleSound.mp3");
}

void AddParticle(hz::Node* node, hz::Vec2 position) {
  if (!node) return;
  hz::ParticleSystem* p = hz::ParticleSystem::create(kToolParticles);
  p->setPosition(position);
  node->addChild(p, 100);
  playEffect("ParticleSound.mp3");
}

void TapContinueEffect(hz::Node* node) {
  if (!node) return;
  // These targets are absolute, so a node scaled to 0.5 would grow to 0.9 and 1.0. The action
  // never ends, and while it runs TapEffect does nothing on this node.
  node->runAction(repeatForever(sequence(scaleTo(0.2, 0.9f), scaleTo(0.2, 1.0f))));
}

void Navigation(hz::Scene* scene) { hz::engine().replaceScene(scene, 0.5); }

hz::Sprite* AddMore(hz::Node* parent, hz::Vec2 position) {
  hz::Sprite* more = addSprite(parent, "A1_More_1.png", position);
  more->runAction(
      repeatForever(animate({"A1_More_1.png", "A1_More_2.png", "A1_More_3.png", "A1_More_2.png"}, 0.3)));
  return more;
}

hz::Label* AddPrivacy(hz::Node* parent, hz::Vec2 position) {
  hz::Label* l = hz::Label::createWithSystemFont("Privacy Policy", kSystemFont, 25);
  l->setTextColor({255, 255, 255, 255});
  l->setOutline({0, 0, 0, 255}, 2);
  l->setPosition(position);
  if (parent) parent->addChild(l);
  return l;
}

bool isTapped(const hz::Node* node, const hz::Node* reference, hz::Vec2 point) {
  if (!node || !reference) return false;
  // The two nodes may sit in different branches, so the point goes through world space. The
  // bounding box is in the space of the node's parent; without a parent, world space takes that
  // place.
  const hz::Vec2 world = reference->convertToWorldSpace(point);
  const hz::Vec2 local = node->parent() ? node->parent()->convertToNodeSpace(world) : world;
  return node->boundingBox().contains(local);
}

hz::Label* createLabel(hz::Node* parent, std::string_view text, std::string_view fontFile, float size,
                       hz::Vec2 position, hz::Size dimensions) {
  // The language is read once, at creation, so a later change leaves existing labels with their
  // font. Below 10 the font file is ignored.
  hz::Label* l = CurrentLanguage < 10 ? hz::Label::createWithSystemFont(text, kSystemFont, size)
                                      : hz::Label::createWithTTF(text, fontFile, size);
  l->setPosition(position);
  if (parent) parent->addChild(l);
  // One non-zero side is enough: (300, 0) is applied as it stands.
  if (dimensions.width != 0 || dimensions.height != 0) l->setDimensions(dimensions);
  l->setOverflowShrink(true);
  return l;
}

hz::Label* createLabel(hz::Node* parent, std::string_view text, float size) {
  hz::Label* l = hz::Label::createWithSystemFont(text, kSystemFont, size);
  if (parent) parent->addChild(l);
  return l;
}

hz::Sprite* createSprite(hz::Node* parent, std::string_view file, hz::Vec2 position, int) {
  return addSprite(parent, file, position);
}

hz::Sprite* createSprite(hz::Node* parent, std::string_view file, float x, float y, int) {
  return addSprite(parent, file, {x, y});
}

// The argument count picks the overload, so the trailing integer matters even though its value
// doesn't. Left out here, the scale would land in the integer of the unscaled overload.
hz::Sprite* createSprite(hz::Node* parent, std::string_view file, float x, float y, float scale, int) {
  hz::Sprite* s = addSprite(parent, file, {x, y});
  s->setScale(scale);
  return s;
}

hz::Sprite* createSprite(hz::Node* parent, std::string_view file, float x, float y, float scaleX, float scaleY,
                         int) {
  hz::Sprite* s = addSprite(parent, file, {x, y});
  s->setScale(scaleX, scaleY);
  return s;
}

std::string& getConcatString(std::string& destination, std::string_view source) {
  destination.append(source);
  return destination;
}

void TapSound() { playEffect("TapSound.mp3"); }
void TapPanelSound() { playEffect("MainPanel.mp3"); }
void TapMainPanelSound() { playEffect("MainPanel.mp3"); }
void ClearSound() {
  // Stopping must come first, or it would cut off the effect started next. Looped effects end here
  // too.
  hz::engine().audio().stopAllEffects();
  playEffect("Delete.mp3");
}
void FillColorSound() { playEffect("FillSound.mp3"); }
void TapPlaySound() { playEffect("PlaySound.mp3"); }

}  // namespace widgets
