// The free helpers: label fitting, the builders, the effects and the sounds (the game's and the
// widget set).
#include <gtest/gtest.h>

#include <string>

#include "core/GameState.h"
#include "engine/engine_fixture.h"
#include "engine/label.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "ui/Helpers.h"
#include "ui/widgets/Widgets.h"

namespace {

using namespace widgets;

// Checks the free helper functions against a running engine: each test builds nodes in a fresh
// layer or on their own, calls a helper, and reads back scales, positions, pictures, running
// actions or recorded audio events. Timed effects are checked by stepping frames with run() and
// sampling the node at chosen moments. The fixture switches audio recording on and empties the
// event queue first, so a test sees just the sounds it caused. CurrentLanguage and isPlaySond are
// globals shared with the helpers, so tests that change them must leave them as they were.
class Helpers : public hz::test::EngineTest {
 protected:
  Helpers() {
    eng().audio().setRecording(true);
    // Taking the events empties the queue, so nothing recorded before the test body is counted in
    // it.
    eng().audio().takeEvents();
  }
  // Runs even when an ASSERT ends a test early, so a language set by one test does not reach the
  // next.
  ~Helpers() override { CurrentLanguage = 11; }

  // A label whose text is laid out `width` units wide at some font size (found by search).
  hz::Label* labelOfWidth(float width) {
    // Bisects the font size between 1 and 400, relying on the width growing with the size: too
    // narrow raises lo, otherwise hi comes down. Sixty halvings go beyond what a float can
    // resolve. The result is still only close to the requested width, so callers should measure
    // the label.
    hz::Label* l = hz::Label::createWithTTF("True answer is :Willow wood", "Cricket.ttf", 30);
    float lo = 1, hi = 400;
    for (int i = 0; i < 60; ++i) {
      const float mid = (lo + hi) / 2;
      l->setFontSize(mid);
      (l->contentSize().width < width ? lo : hi) = mid;
    }
    return l;
  }
  // Steps at 60 frames a second; adding 0.5 rounds to the nearest frame, so a product just under a
  // whole number does not lose one. run(0.2) is 12 frames.
  void run(double seconds) { frames(static_cast<int>(seconds * 60 + 0.5)); }
};

TEST_F(Helpers, DisplayScaleIsTheWidthOverTheContentWidthWhateverTheLabelsScale) {
  hz::Label* l = hz::Label::createWithTTF("True answer is :Rorizava Dezo", "Cricket.ttf", 30);
  const float w = l->contentSize().width;
  ASSERT_GT(w, 0);
  struct Case {
    float target;
    float want;
  };
  // Targets of half, twice and exactly the measured width have known ratios; 450 is a fixed target
  // whose ratio depends on the font.
  for (const Case c : {Case{w / 2, 0.5f}, Case{w * 2, 2.0f}, Case{w, 1.0f}, Case{450, 450 / w}}) {
    EXPECT_FLOAT_EQ(getDisplayScale(c.target, l), c.want) << c.target;
    // Applies the result and asks again: the content size leaves out the node's own scale, so the
    // answer must not drift when a label is fitted twice.
    l->setScale(getDisplayScale(c.target, l));
    EXPECT_FLOAT_EQ(getDisplayScale(c.target, l), c.want) << "again on the scaled label";
  }
  // A fixed-width box is the content width.
  hz::Label* boxed = hz::Label::createWithTTF("True answer is : ", "Cricket.ttf", 30, {480, 0});
  // The ratio uses the 480-wide box and not the narrower or wider text in it: 450 / 480 = 0.9375.
  EXPECT_FLOAT_EQ(getDisplayScale(450, boxed), 450.0f / 480.0f);
  // No content: left as it is.
  hz::Label* empty = hz::Label::createWithTTF("", "Cricket.ttf", 30);
  // A width of zero would otherwise be a divisor, so the helper answers 1 for an empty label, and
  // for a null one.
  EXPECT_EQ(getDisplayScale(450, empty), 1.0f);
  EXPECT_EQ(getDisplayScale(450, nullptr), 1.0f);
}

TEST_F(Helpers, DisplayScaleOfTwoSidesIsTheMeanOfBothRatios) {
  hz::Label* l = hz::Label::createWithTTF("Willow wood", "Cricket.ttf", 30, {300, 100});
  // 150 / 300 = 0.5 and 100 / 100 = 1, so the mean is 0.75; the next line gives (2 + 4) / 2 = 3.
  EXPECT_FLOAT_EQ(getDisplayScale(150, 100, l), (0.5f + 1.0f) * 0.5f);
  EXPECT_FLOAT_EQ(getDisplayScale(600, 400, l), (2.0f + 4.0f) * 0.5f);
  hz::Label* measured = labelOfWidth(900);
  const hz::Size s = measured->contentSize();
  // Passing the label's own height makes the second ratio exactly 1, so only the width ratio
  // varies. The measured width is used because the search only comes near 900.
  EXPECT_FLOAT_EQ(getDisplayScale(450, s.height, measured), (450 / s.width + 1.0f) * 0.5f);
}

TEST_F(Helpers, TapEffectPulsesByATenthOnlyOnANodeAtRest) {
  hz::Layer* layer = runLayer();
  for (float start : {1.0f, 0.5f}) {
    hz::Sprite* s = hz::Sprite::create("Play.png");
    layer->addChild(s);
    // Unequal axes show that the pulse subtracts 0.1 from each scale instead of multiplying: 0.5
    // and 1.0 dip to 0.4 and 0.9.
    s->setScale(start, start * 2);
    TapEffect(s);
    EXPECT_EQ(s->runningActions(), 1);
    TapEffect(s);  // still pulsing: no second pulse
    EXPECT_EQ(s->runningActions(), 1);
    // The dip is at its lowest after 0.3 s, and 0.2 s later the node is back at its starting scale
    // with no action left.
    run(0.3);
    EXPECT_NEAR(s->scaleX(), start - 0.1f, 1e-5);
    EXPECT_NEAR(s->scaleY(), start * 2 - 0.1f, 1e-5);
    run(0.2);
    EXPECT_NEAR(s->scaleX(), start, 1e-5);
    EXPECT_NEAR(s->scaleY(), start * 2, 1e-5);
    EXPECT_EQ(s->runningActions(), 0);
  }
  // A null node must be accepted; the test passes if the call returns.
  TapEffect(nullptr);
}

TEST_F(Helpers, ParticleEffectsAddTheToolParticlesAndTheirSound) {
  hz::Layer* layer = runLayer();
  hz::Sprite* s = hz::Sprite::create("Play.png");
  layer->addChild(s);
  AddParticleWithEffects(s);
  // An ASSERT, because the next line reads children()[0].
  ASSERT_EQ(s->childCount(), 1u);
  auto* p = dynamic_cast<hz::ParticleSystem*>(s->children()[0]);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->file(), "Tool_Completion_Particle.plist");
  EXPECT_EQ(p->z(), 1000);
  // A child's position is in its parent's space, so half the content size is the middle of the
  // sprite.
  EXPECT_EQ(p->position(), (hz::Vec2{s->contentSize().width / 2, s->contentSize().height / 2}));
  EXPECT_EQ(s->runningActions(), 1);
  AddParticleWithEffects(s);  // pulsing: particles and sound, no second pulse
  EXPECT_EQ(s->runningActions(), 1);
  EXPECT_EQ(s->childCount(), 2u);

  AddParticle(layer, {100, 200});
  // The layer already holds the sprite, so the new particles are looked for at the end of its
  // children.
  auto* q = dynamic_cast<hz::ParticleSystem*>(layer->children().back());
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->z(), 100);
  EXPECT_EQ(q->position(), (hz::Vec2{100, 200}));
  int sounds = 0;
  for (const hz::AudioEvent& e : eng().audio().takeEvents()) sounds += e.file == "ParticleSound.mp3" ? 1 : 0;
  // Two calls on the sprite and one on the layer make three; the second call on the sprite sounds
  // although its pulse is skipped.
  EXPECT_EQ(sounds, 3);
}

TEST_F(Helpers, ContinueEffectBreathesForeverAndNavigationFadesHalfASecond) {
  hz::Layer* layer = runLayer();
  hz::Sprite* s = hz::Sprite::create("Play.png");
  layer->addChild(s);
  TapContinueEffect(s);
  // One breath takes 0.4 s, down to 0.9 and back to 1.0; three rounds show that it repeats.
  for (int i = 0; i < 3; ++i) {
    run(0.2);
    EXPECT_NEAR(s->scaleX(), 0.9f, 1e-5);
    run(0.2);
    EXPECT_NEAR(s->scaleX(), 1.0f, 1e-5);
  }
  hz::Scene* next = hz::Scene::create();
  Navigation(next);
  // Stops the test here if there is no transition, since the next line dereferences the optional.
  ASSERT_TRUE(eng().transition().has_value());
  EXPECT_EQ(eng().transition()->duration, 0.5);
  // The new scene already counts as the running one while the fade is still in progress.
  EXPECT_EQ(eng().runningScene(), next);
}

TEST_F(Helpers, MoreAndPrivacyWidgets) {
  hz::Layer* layer = runLayer();
  hz::Sprite* more = AddMore(layer, {900, 60});
  EXPECT_EQ(more->parent(), layer);
  EXPECT_EQ(more->picture(), "A1_More_1.png");
  EXPECT_EQ(more->position(), (hz::Vec2{900, 60}));
  // The sprite starts on picture 1 and changes every 0.3 s, so these four steps, 1.2 s in all,
  // bring it back to its first picture.
  const char* frames4[] = {"A1_More_2.png", "A1_More_3.png", "A1_More_2.png", "A1_More_1.png"};
  for (const char* want : frames4) {
    run(0.3);
    EXPECT_EQ(more->picture(), want);
  }
  hz::Label* privacy = AddPrivacy(layer, {100, 50});
  EXPECT_EQ(privacy->parent(), layer);
  EXPECT_EQ(privacy->string(), "Privacy Policy");
  EXPECT_EQ(privacy->font(), "Arial Rounded MT Bold");
  EXPECT_EQ(privacy->fontSize(), 25);
  EXPECT_EQ(privacy->position(), (hz::Vec2{100, 50}));
}

TEST_F(Helpers, IsTappedConvertsThePointFromTheReferenceIntoTheNodesParent) {
  hz::Layer* layer = runLayer();
  // The scale and the panel's offset below make the world, layer and panel spaces all differ, so a
  // helper that skips a conversion fails.
  layer->setScaleX(0.8f);
  hz::Layer* panel = hz::Layer::create();
  layer->addChild(panel);
  panel->setPosition(0, -300);
  hz::Sprite* icon = hz::Sprite::create("LifeLine_1.png");  // 120 x 84
  panel->addChild(icon);
  icon->setPosition(128, 114);
  // In the layer's space the icon's centre is at (128, -186).
  EXPECT_TRUE(isTapped(icon, layer, {128, -186}));
  // Half of 120 x 84 is 60 x 42: an offset of (59, 41) is just inside the corner, and 61 across is
  // just outside the edge.
  EXPECT_TRUE(isTapped(icon, layer, {128 + 59, -186 + 41}));
  EXPECT_FALSE(isTapped(icon, layer, {128 + 61, -186}));
  // The same numbers count as a hit only when the panel is the reference; read in the layer's
  // space they lie 300 above the icon's centre.
  EXPECT_FALSE(isTapped(icon, layer, {128, 114}));
  EXPECT_TRUE(isTapped(icon, panel, {128, 114}));
  const hz::Vec2 world = layer->convertToWorldSpace({128, -186});
  // With the scene as reference the point is given in world space and has to pass through both the
  // layer's scale and the panel's offset.
  EXPECT_TRUE(isTapped(icon, eng().runningScene(), world));
}

TEST_F(Helpers, CreateLabelTakesTheSystemFontBelowLanguageTenAndShrinks) {
  hz::Layer* layer = runLayer();
  CurrentLanguage = 4;
  hz::Label* sys = createLabel(layer, "Howzat", "Cricket.ttf", 30, {200, 300}, {0, 0});
  EXPECT_EQ(sys->font(), "Arial Rounded MT Bold");
  EXPECT_EQ(sys->parent(), layer);
  EXPECT_EQ(sys->position(), (hz::Vec2{200, 300}));
  EXPECT_EQ(sys->dimensions(), (hz::Size{0, 0}));
  // Ten is the lowest language that keeps the requested font, so this tests the edge of the rule.
  CurrentLanguage = 10;
  hz::Label* ttf = createLabel(layer, "Howzat", "Cricket.ttf", 30, {200, 300}, {100, 20});
  EXPECT_EQ(ttf->font(), "Cricket.ttf");
  EXPECT_EQ(ttf->dimensions(), (hz::Size{100, 20}));
  EXPECT_LT(ttf->renderedFontSize(), 30) << "shrunk into its box";
  // The short form uses the system font even though the language is still 10 here.
  hz::Label* plain = createLabel(layer, "Howzat", 22);
  EXPECT_EQ(plain->font(), "Arial Rounded MT Bold");
  EXPECT_EQ(plain->fontSize(), 22);
  EXPECT_EQ(plain->parent(), layer);
}

TEST_F(Helpers, CreateSpriteVariantsPlaceAndScale) {
  hz::Layer* layer = runLayer();
  hz::Sprite* a = createSprite(layer, "Play.png", hz::Vec2{10, 20}, 99);
  hz::Sprite* b = createSprite(layer, "Play.png", 30, 40, -1);
  // A single scale argument goes to both axes; the next call gives x and y their own.
  hz::Sprite* c = createSprite(layer, "Play.png", 50, 60, 1.5f, 0);
  hz::Sprite* d = createSprite(layer, "Play.png", 70, 80, 0.5f, 2.0f, 7);
  for (hz::Sprite* s : {a, b, c, d}) {
    EXPECT_EQ(s->parent(), layer);
    EXPECT_EQ(s->picture(), "Play.png");
  }
  EXPECT_EQ(a->position(), (hz::Vec2{10, 20}));
  EXPECT_EQ(b->position(), (hz::Vec2{30, 40}));
  EXPECT_EQ(c->position(), (hz::Vec2{50, 60}));
  EXPECT_EQ(c->scaleX(), 1.5f);
  EXPECT_EQ(c->scaleY(), 1.5f);
  EXPECT_EQ(d->position(), (hz::Vec2{70, 80}));
  EXPECT_EQ(d->scaleX(), 0.5f);
  EXPECT_EQ(d->scaleY(), 2.0f);
  // The forms without a scale argument leave the sprite at 1.
  EXPECT_EQ(a->scaleX(), 1.0f);
}

TEST_F(Helpers, ConcatAppendsInPlace) {
  std::string s = "True answer is :";
  std::string& r = getConcatString(s, " Derur ");
  // Comparing addresses proves that the helper returns the caller's own string and not a copy.
  EXPECT_EQ(&r, &s);
  EXPECT_EQ(s, "True answer is : Derur ");
  getConcatString(s, "");
  EXPECT_EQ(s, "True answer is : Derur ");
}

TEST_F(Helpers, SoundsPlayOnceWithUnitSettingsAndClearStopsAllFirst) {
  runLayer();
  // Every sound below is still expected with the flag off.
  isPlaySond = false;  // not consulted
  struct Case {
    // Plain function pointers let the loop recognise ClearSound by comparing addresses.
    void (*play)();
    const char* file;
  };
  for (const Case c : {Case{TapSound, "TapSound.mp3"}, Case{TapPanelSound, "MainPanel.mp3"},
                       Case{TapMainPanelSound, "MainPanel.mp3"}, Case{ClearSound, "Delete.mp3"},
                       Case{FillColorSound, "FillSound.mp3"}, Case{TapPlaySound, "PlaySound.mp3"}}) {
    c.play();
    const auto events = eng().audio().takeEvents();
    const bool clear = c.play == ClearSound;
    // ClearSound records a stop and then a play, the others just a play. The ASSERT keeps
    // events[0] and back() from reading an empty list.
    ASSERT_EQ(events.size(), clear ? 2u : 1u) << c.file;
    if (clear) {
      EXPECT_EQ(events[0].op, "stopAllEffects");
    }
    // The play is the last event in both cases, so one set of checks serves all the sounds.
    const hz::AudioEvent& e = events.back();
    EXPECT_EQ(e.op, "playEffect");
    EXPECT_EQ(e.file, c.file);
    EXPECT_FALSE(e.loop);
    EXPECT_EQ(e.pitch, 1.0f);
    EXPECT_EQ(e.pan, 0.0f);
    EXPECT_EQ(e.gain, 1.0f);
  }
  isPlaySond = true;
}

}  // namespace
