// Drawing only when the picture changes: a still frame is not due, any change that shows is due in
// the frame it happens, and what cannot show (off screen, wholly transparent) changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/action.h"
#include "engine/label.h"
#include "engine/redraw.h"
#include "engine/sprite.h"
#include "engine_fixture.h"

namespace hz {
namespace {

using test::EngineTest;

class RedrawTest : public EngineTest {
 protected:
  // One frame as a backend runs it: tick, build, and draw when due. Returns whether it drew.
  bool frame() {
    eng().tick(1.0 / 60);
    eng().buildDrawList(redraw.next());
    if (!redraw.due()) return false;
    redraw.drawn();
    return true;
  }
  // Frames drawn out of n.
  int drawnOf(int n) {
    int drawn = 0;
    for (int i = 0; i < n; ++i) drawn += frame() ? 1 : 0;
    return drawn;
  }

  Redraw redraw;
};

TEST_F(RedrawTest, AChangeIsDrawnInItsOwnFrameAndAStillFrameIsNot) {
  Layer* layer = runLayer();
  Sprite* a = Sprite::create("Answer_1.png");
  Sprite* b = Sprite::create("Answer_2.png");
  a->setPosition(300, 300);
  b->setPosition(320, 310);
  layer->addChild(a, 1);
  layer->addChild(b, 2);
  Label* label = Label::createWithTTF("45", "Cricket.ttf", 40);
  label->setPosition(512, 600);
  layer->addChild(label, 3);
  EXPECT_TRUE(frame()) << "the first frame is always drawn";
  EXPECT_EQ(drawnOf(30), 0);

  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"moved by a hundredth", [&] { a->setPosition(300.01f, 300); }},
      {"opacity", [&] { a->setOpacity(254); }},
      {"colour", [&] { b->setColor({255, 254, 255}); }},
      {"scale", [&] { b->setScale(1.001f); }},
      {"drawing order", [&] { a->setZ(5); }},
      {"hidden", [&] { b->setVisible(false); }},
      {"text", [&] { label->setString("44"); }},
      {"picture", [&] { a->setPicture("Answer_3.png"); }},
      {"added", [&] { layer->addChild(Sprite::create("Pause.png"), 4); }},
      {"depth test", [&] { eng().setDepthTest(!eng().depthTest()); }},
  };
  for (const Change& c : changes) {
    c.apply();
    EXPECT_TRUE(frame()) << c.what << ": not drawn in its frame";
    EXPECT_EQ(drawnOf(10), 0) << c.what << ": frames after it drawn";
  }
  // Setting what is already there changes nothing.
  label->setString("44");
  a->setOpacity(254);
  EXPECT_FALSE(frame());
  EXPECT_EQ(redraw.framesTicked(), 1u + 30 + 11 * std::size(changes) + 1);
  EXPECT_EQ(redraw.framesDrawn(), 1u + std::size(changes));
}

TEST_F(RedrawTest, AnimationsDrawEveryFrameTheyMoveAndStopWhenTheyRest) {
  Layer* layer = runLayer();
  Sprite* s = Sprite::create("Answer_1.png");
  s->setPosition(512, 384);
  layer->addChild(s);
  frame();
  s->runAction(act::moveTo(0.5, {600, 384}));
  EXPECT_EQ(drawnOf(30), 30);
  EXPECT_EQ(drawnOf(30), 0);
}

TEST_F(RedrawTest, ALostPictureIsDrawnAgainAndAlwaysDrawsEveryFrame) {
  Layer* layer = runLayer();
  layer->addChild(Sprite::create("Answer_1.png"));
  frame();
  EXPECT_FALSE(frame());
  redraw.invalidate();  // window exposed, resized, context restored, back from the background
  EXPECT_TRUE(frame());
  EXPECT_FALSE(frame());
  redraw.setAlways(true);
  EXPECT_EQ(drawnOf(5), 5);
  redraw.setAlways(false);
  EXPECT_EQ(drawnOf(5), 0);
}

TEST_F(RedrawTest, WhatCannotShowChangesNothing) {
  Layer* layer = runLayer();
  Sprite* off = Sprite::create("Answer_1.png");  // 448 x 80
  off->setPosition(-400, 384);                    // right edge at -176: wholly off screen
  layer->addChild(off);
  Sprite* clear = Sprite::create("Answer_2.png");
  clear->setPosition(512, 384);
  clear->setOpacity(0);
  layer->addChild(clear);
  frame();
  EXPECT_TRUE(redraw.shown().quads.empty()) << "neither can show";

  off->runAction(act::repeatForever(act::sequence(act::scaleTo(0.25, 1.2f), act::scaleTo(0.25, 1.0f))));
  clear->runAction(act::moveTo(1.0, {300, 200}));
  EXPECT_EQ(drawnOf(60), 0) << "a pulse off screen and a move at no opacity";

  // Any part on screen shows, however small; so does a glyph whose edge comes within a few pixels.
  off->stopAllActions();
  off->setScale(1);
  off->setPosition(-223, 384);  // right edge at 1 unit inside
  EXPECT_TRUE(frame());
  ASSERT_EQ(redraw.shown().quads.size(), 1u);
  Label* text = Label::createWithTTF("W", "Cricket.ttf", 40);
  layer->addChild(text);
  text->setPosition(1024 + text->contentSize().width / 2 + 1, 384);  // just past the right edge
  EXPECT_TRUE(frame());
  EXPECT_EQ(redraw.shown().quads.size(), 2u) << "a glyph a pixel past the edge may still touch it";
  text->setPosition(1024 + text->contentSize().width / 2 + 40, 384);
  EXPECT_TRUE(frame());
  EXPECT_EQ(redraw.shown().quads.size(), 1u);
}

}  // namespace
}  // namespace hz
