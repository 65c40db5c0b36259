// The rest of the free helper set: label and sprite builders, tap and particle effects, scene
// navigation and six sound effects. No screen of the game calls them (the screens do their own tap
// feedback and button sound through the layer skeleton's members of the same names, which behave
// differently), so they live in a library of their own and in namespace widgets.
//
//   hz::Sprite* s = widgets::createSprite(layer, "Play.png", 512, 200, 1.2f, 0);
//   widgets::TapEffect(s);            // 0.3 s down, 0.2 s back
//   widgets::TapSound();              // "TapSound.mp3"
#pragma once

#include <string>
#include <string_view>

#include "engine/geometry.h"
#include "engine/label.h"
#include "engine/node.h"
#include "engine/sprite.h"

namespace widgets {

// The mean of width / content width and height / content height. An axis with no content counts 1.
float getDisplayScale(float width, float height, const hz::Label* label);

// Press pulse on a node that runs no action: to (sx - 0.1, sy - 0.1) in 0.3 s and back in 0.2 s.
void TapEffect(hz::Node* node);
// The press pulse with bounce-out easing (only on a node that runs no action), then the tool
// particles centred on the node at z 1000 and "ParticleSound.mp3".
void AddParticleWithEffects(hz::Node* node);
// The tool particles added to the node at z 100 at `position`, and "ParticleSound.mp3".
void AddParticle(hz::Node* node, hz::Vec2 position);
// Breathing forever: to 0.9 in 0.2 s and back to 1.0 in 0.2 s.
void TapContinueEffect(hz::Node* node);
// Replaces the running scene with a 0.5 s fade.
void Navigation(hz::Scene* scene);
// The animated more-apps sprite at `position` in `parent`.
hz::Sprite* AddMore(hz::Node* parent, hz::Vec2 position);
// "Privacy Policy" in white with a black outline at `position` in `parent`.
hz::Label* AddPrivacy(hz::Node* parent, hz::Vec2 position);
// Whether `point`, given in the space of `reference`, lies in the bounding box of `node` (taken in the
// space of node's parent).
bool isTapped(const hz::Node* node, const hz::Node* reference, hz::Vec2 point);

// A label added to `parent` at `position`: the system font below language 10, else the font file;
// dimensions unless (0, 0); overflow shrink.
hz::Label* createLabel(hz::Node* parent, std::string_view text, std::string_view fontFile, float size,
                       hz::Vec2 position, hz::Size dimensions);
// A system-font label added to `parent`.
hz::Label* createLabel(hz::Node* parent, std::string_view text, float size);
// Sprites added to `parent`; the last integer has no effect.
hz::Sprite* createSprite(hz::Node* parent, std::string_view file, hz::Vec2 position, int unused);
hz::Sprite* createSprite(hz::Node* parent, std::string_view file, float x, float y, int unused);
hz::Sprite* createSprite(hz::Node* parent, std::string_view file, float x, float y, float scale, int unused);
hz::Sprite* createSprite(hz::Node* parent, std::string_view file, float x, float y, float scaleX, float scaleY,
                         int unused);
// Appends `source` to `destination` in place and returns `destination`.
std::string& getConcatString(std::string& destination, std::string_view source);

// One sound effect each, no loop, pitch 1, pan 0, gain 1; none looks at the sound setting.
void TapSound();
void TapPanelSound();
void TapMainPanelSound();
// Stops all sound effects first.
void ClearSound();
void FillColorSound();
void TapPlaySound();

}  // namespace widgets
