// What every windowed backend shares: window points to design points, platform touch keys to the
// engine's touches, and the frame step.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/frame.h"
#include "engine/input.h"
#include "engine/sprite.h"
#include "engine/window.h"
#include "engine_fixture.h"

namespace hz {
namespace {

using test::EngineTest;

// The expected values follow from taking off the viewport's origin, dividing by its size and
// scaling to the design size, with y turned over because window y grows downwards and design y
// upwards. For the HiDPI row, 284 / 568 * 1024 is 512 and 768 - 80 / 320 * 768 is 576. Points
// outside the viewport are not clamped: in the left band, (36 - 72) / 1136 * 1024 is about -32.45.
TEST(WindowMap, WindowPointsLandOnTheDesignSpaceStretchedOverTheViewport) {
  const Size design{1024, 768};
  struct Case {
    const char* what;
    WindowMap map;
    Vec2 point, expected;
  };
  const Case cases[] = {
      {"top-left corner", WindowMap({1136, 640}), {0, 0}, {0, 768}},
      {"centre", WindowMap({1136, 640}), {568, 320}, {512, 384}},
      {"bottom-right corner", WindowMap({1136, 640}), {1136, 640}, {1024, 0}},
      {"half-size points (HiDPI)", WindowMap({568, 320}), {284, 80}, {512, 576}},
      {"viewport's top-left, bands at the sides", WindowMap({1280, 640}, {{72, 0}, {1136, 640}}), {72, 0}, {0, 768}},
      {"viewport's centre", WindowMap({1280, 640}, {{72, 0}, {1136, 640}}), {640, 320}, {512, 384}},
      {"left band", WindowMap({1280, 640}, {{72, 0}, {1136, 640}}), {36, 320}, {-32.4507f, 384}},
      {"viewport below a top band", WindowMap({1136, 800}, {{0, 160}, {1136, 640}}), {1136, 800}, {1024, 0}},
  };
  for (const Case& c : cases) {
    const Vec2 got = c.map.toDesign(c.point, design);
    EXPECT_NEAR(got.x, c.expected.x, 1e-3) << c.what;
    EXPECT_NEAR(got.y, c.expected.y, 1e-3) << c.what;
  }
}

// The edges count as inside at both ends. The viewport runs from x 72 to 72 + 1136 = 1208, so 72
// and 1208 are in while 71 and 1209 are out. A map made without a viewport uses the whole window.
TEST(WindowMap, OnlyPointsInsideTheViewportAreInIt) {
  const WindowMap banded({1280, 640}, {{72, 0}, {1136, 640}});
  EXPECT_TRUE(banded.inViewport({72, 0}));
  EXPECT_TRUE(banded.inViewport({1208, 640}));
  EXPECT_FALSE(banded.inViewport({71, 320}));
  EXPECT_FALSE(banded.inViewport({1209, 320}));
  EXPECT_TRUE(WindowMap({1136, 640}).inViewport({1136, 640}));
}

// The game's frame in windows of today's shapes: phones wider than 16:9 get bands at the sides,
// tablets squarer than 1.6:1 and portrait or narrow windows above and below.
TEST(FitFrame, KeepsTheFrameBetween1_6And16_9Centred) {
  // Frames are whole pixels with the fraction cut off, in the size first and then in the origin.
  // For 844x390 the width is 390 * 16 / 9 = 693.3, so 693, and the left band is (844 - 693) / 2 =
  // 75.5, so 75. For 390x844 the height is 390 / 1.6 = 243.75, so 243.
  struct Case {
    Size window;
    Rect frame;
  };
  const Case cases[] = {
      {{844, 390}, {{75, 0}, {693, 390}}},     {{915, 412}, {{91, 0}, {732, 412}}},
      {{1200, 540}, {{120, 0}, {960, 540}}},   {{1280, 800}, {{0, 0}, {1280, 800}}},
      {{1024, 768}, {{0, 64}, {1024, 640}}},   {{1136, 640}, {{0, 0}, {1136, 640}}},
      {{2532, 1170}, {{226, 0}, {2080, 1170}}}, {{390, 844}, {{0, 300}, {390, 243}}},
      {{300, 1200}, {{0, 506}, {300, 187}}},   {{640, 1136}, {{0, 368}, {640, 400}}},
  };
  for (const Case& c : cases) {
    const Rect got = fitFrame(c.window, 1.6f, 16.0f / 9);
    EXPECT_EQ(got, c.frame) << c.window.width << "x" << c.window.height << " gave (" << got.origin.x << ", "
                            << got.origin.y << ") " << got.size.width << "x" << got.size.height;
    // Portrait windows too: a narrow window squashes nothing, it gets bands above and below.
    const float aspect = got.size.width / got.size.height;
    // Cutting the fraction moves the ratio inwards, not past a limit: 390 / 243 is about 1.605 and
    // 693 / 390 about 1.777.
    EXPECT_GE(aspect, 1.6f - 1e-2f);
    EXPECT_LE(aspect, 16.0f / 9 + 1e-3f);
  }
}

class TouchMapTest : public EngineTest {
 protected:
  void SetUp() override {
    Layer* layer = runLayer();
    listener_ = eng().events().addTouchListener(layer);
    // Returning true claims the touch, so its later events are expected at this listener too.
    listener_->onBegan = [this](Touch& t) { record("began", t); return true; };
    listener_->onMoved = [this](Touch& t) { record("moved", t); };
    listener_->onEnded = [this](Touch& t) { record("ended", t); };
    listener_->onCancelled = [this](Touch& t) { record("cancelled", t); };
  }
  // Appends one event as name, touch id and x, for example "began 1 1;". Only x is kept, so the
  // tests give their calls different x values to show which call caused which event.
  void record(const char* what, const Touch& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %d %.0f;", what, t.id, static_cast<double>(t.location.x));
    seen += buf;
  }
  std::shared_ptr<TouchListener> listener_;
  // Grows over the whole test, so one comparison checks the order of the events and also that no
  // extra ones came.
  std::string seen;
};

// Ids are handed out from 1 in the order the keys come down, whatever the key's value or sign:
// 1000 becomes 1 and -7 becomes 2. The mouse press between them uses up no number.
TEST_F(TouchMapTest, KeysBecomeTouchesOfTheirOwnAndTheMouseIsTouchZero) {
  TouchMap touches(eng().events());
  touches.began(1000, {1, 0});
  touches.began(TouchMap::kMouse, {2, 0});
  touches.began(-7, {3, 0});
  touches.moved(1000, {4, 0});
  touches.ended(-7, {5, 0});
  touches.cancelled(TouchMap::kMouse, {6, 0});
  EXPECT_TRUE(touches.down(1000));
  EXPECT_FALSE(touches.down(-7));
  touches.ended(1000, {7, 0});
  EXPECT_EQ(seen, "began 1 1;began 0 2;began 2 3;moved 1 4;ended 2 5;cancelled 0 6;ended 1 7;");
}

// The cancel is reported at the place of the new press, here x 2, and the key then goes on under
// the next id. The mouse has only id 0, so its cancel must come before the new begin or the two
// touches could not be told apart.
TEST_F(TouchMapTest, AKeyThatComesDownAgainEndsItsOldTouchBeforeANewOneBegins) {
  TouchMap touches(eng().events());
  touches.began(5, {1, 0});
  touches.began(5, {2, 0});
  touches.moved(5, {3, 0});
  touches.ended(5, {4, 0});
  touches.began(TouchMap::kMouse, {5, 0});
  touches.began(TouchMap::kMouse, {6, 0});
  touches.ended(TouchMap::kMouse, {7, 0});
  EXPECT_EQ(seen, "began 1 1;cancelled 1 2;began 2 2;moved 2 3;ended 2 4;"
                  "began 0 5;cancelled 0 6;began 0 6;ended 0 7;");
}

TEST_F(TouchMapTest, KeysThatAreNotDownAreIgnoredAndAReusedKeyGetsAFreshId) {
  TouchMap touches(eng().events());
  // None of these three calls may reach the listener or use up an id: the first real touch below
  // still gets 1.
  touches.moved(9, {1, 0});
  touches.ended(9, {1, 0});
  touches.cancelled(TouchMap::kMouse, {1, 0});
  touches.began(9, {2, 0});
  touches.ended(9, {3, 0});
  // The key is already up, so this second end is dropped.
  touches.ended(9, {4, 0});
  touches.began(9, {5, 0});
  touches.ended(9, {6, 0});
  EXPECT_EQ(seen, "began 1 2;ended 1 3;began 2 5;ended 2 6;");
}

TEST_F(TouchMapTest, TouchIdsWrapAfterAMillion) {
  TouchMap touches(eng().events());
  // Records only the ids around the wrap, since a full record would hold a million entries. It
  // still returns true, so the touches run as they do elsewhere.
  listener_->onBegan = [this](Touch& t) {
    if (t.id == 1000000 || t.id == 1) record("began", t);
    return true;
  };
  listener_->onEnded = nullptr;
  // One touch more than there are ids: the last one gets 1 again, not 0, which belongs to the
  // mouse.
  for (int i = 0; i < 1000001; ++i) {
    touches.began(i % 3, {0, 0});
    touches.ended(i % 3, {0, 0});
  }
  EXPECT_EQ(seen, "began 1 0;began 1000000 0;began 1 0;");
}

// A slow screen (30 or 20 frames a second) plays in real time, in engine frames of about one
// interval; only a stall longer than the catch-up limit slows the game.
TEST(FrameStepClamp, AFrameAdvancesByWhatPassedInStepsOfAboutOneIntervalUpToTheCatchUpLimit) {
  const double interval = 1.0 / 60;
  struct Case {
    double measured;
    int count;
    double step;
  };
  // The counts match the measured time divided by the interval, rounded to the nearest whole
  // number and held between 1 and the limit. So 0.026 * 60 = 1.56 gives 2 frames of 0.013 s, while
  // 0.0169 * 60 = 1.01 gives 1. Below the limit, count times step is the measured time, so no time
  // is lost.
  const Case cases[] = {
      {1.0 / 60, 1, 1.0 / 60},
      {0.010, 1, 0.010},
      {1.0 / 144, 1, 1.0 / 144},
      {0.0169, 1, 0.0169},                     // a late vsync is still one frame
      {0.026, 2, 0.013},                       // a 38 Hz screen
      {1.0 / 30, 2, 1.0 / 60},                 // a 30 Hz screen
      {0.050, 3, 0.050 / 3},                   // a phone at 20 frames a second
      {kMaxCatchUpFrames / 60.0, kMaxCatchUpFrames, 1.0 / 60},
      {3.0, kMaxCatchUpFrames, 1.0 / 60},      // a stall of 3 s plays 0.1 s
      {0.0, 1, 0.0},                           // still one engine frame, for the input
      {-0.01, 1, 0.0},
  };
  for (const Case& c : cases) {
    const GameStep s = frameStep(c.measured, interval);
    EXPECT_EQ(s.count, c.count) << c.measured;
    EXPECT_NEAR(s.step, c.step, 1e-12) << c.measured;
    // The longest step comes just before the count rises from 1 to 2, at one and a half intervals.
    EXPECT_LE(s.step, 1.5 * interval) << c.measured;
  }
}

class FrameStepTest : public EngineTest {};

TEST_F(FrameStepTest, TheGameAdvancesByTheTimeBetweenFramesAndAnIntervalAfterARestart) {
  FrameStep step(eng());
  const double interval = eng().frameInterval();
  struct Frame {
    const char* what;
    double now;  // seconds on the backend's clock
    bool restartFirst;
    // Each tick advances the game by the full step, so several ticks in one screen frame run it
    // faster than the clock: 3 ticks of 5 ms add 15 ms.
    int ticks;
    double step, gameTime;
    int engineFrames;  // engine frames the screen frame ran
  };
  const double limit = kMaxCatchUpFrames * interval;
  // The rows run in order on one FrameStep, and each gameTime adds to the row before. The first
  // frame and the one after a restart have no earlier time to measure from, so they advance by one
  // interval; without the restart, the jump from 102.060 to 500 would count as a stall.
  const Frame frames[] = {
      {"first frame", 100.0, false, 1, interval, interval, 1},
      {"a 10 ms frame", 100.010, false, 1, 0.010, interval + 0.010, 1},
      {"a 50 ms frame", 100.060, false, 1, 0.050, interval + 0.060, 3},
      {"a stall of 2 s", 102.060, false, 1, limit, interval + 0.060 + limit, kMaxCatchUpFrames},
      {"after a restart", 500.0, true, 1, interval, 2 * interval + 0.060 + limit, 1},
      {"three engine frames of 5 ms", 500.005, false, 3, 0.005, 2 * interval + 0.075 + limit, 3},
      {"the clock went back", 400.0, false, 1, 0.0, 2 * interval + 0.075 + limit, 1},
  };
  std::uint64_t engineFrames = 0;
  for (const Frame& f : frames) {
    if (f.restartFirst) step.restart();
    // The result is the time of one tick, even when that tick is split into several engine frames:
    // the 50 ms row returns 0.050 after running 3.
    EXPECT_NEAR(step.tick(f.now, f.ticks), f.step, 1e-9) << f.what;
    engineFrames += static_cast<std::uint64_t>(f.engineFrames);
    EXPECT_NEAR(eng().time(), f.gameTime, 1e-9) << f.what;
    EXPECT_EQ(eng().frames(), engineFrames) << f.what;
  }
  // Counts screen frames, one for each call of tick, not the engine frames inside them.
  EXPECT_EQ(step.frames(), std::size(frames));
}

// Every frame ticks; only a frame whose picture changed, or whose screen lost its picture, is drawn.
TEST_F(FrameStepTest, OnlyAChangedOrLostPictureIsDrawnAndEveryFrameTicks) {
  FrameStep step(eng());
  Layer* layer = runLayer();
  Sprite* s = Sprite::create("Answer_1.png");
  s->setPosition(512, 384);
  layer->addChild(s);
  double now = 0;
  // Plays one screen frame as a backend does: tick, ask for a changed picture, and report it as
  // drawn if there was one. The result tells whether it was drawn.
  auto frame = [&] {
    step.tick(now += 1.0 / 60);
    const DrawList* list = step.changed();
    if (list) step.drawn();
    return list != nullptr;
  };
  EXPECT_TRUE(frame()) << "the first frame";
  EXPECT_FALSE(frame());
  s->setPosition(513, 384);
  EXPECT_TRUE(frame()) << "a change, in its own frame";
  EXPECT_FALSE(frame());
  step.invalidate();
  EXPECT_TRUE(frame()) << "after the picture was lost";
  // A restart asks for a new picture as well as resetting the clock.
  step.restart();
  EXPECT_TRUE(frame()) << "back from the background";
  EXPECT_FALSE(frame());
  // From here an unchanged picture is drawn too.
  step.setDrawEveryFrame(true);
  EXPECT_TRUE(frame());
  EXPECT_EQ(step.redraw().framesTicked(), 8u);
  // Drawn were frames 1, 3, 5, 6 and 8 of the eight.
  EXPECT_EQ(step.redraw().framesDrawn(), 5u);
  EXPECT_EQ(eng().frames(), 8u);
}

// The sprite is added after the tick and still appears, so draw builds its list from the scene at
// the time of the call. The count before is taken as a base because the scene may already hold
// quads.
TEST_F(FrameStepTest, TheDrawListShowsTheSceneAsItIsWhenDrawn) {
  FrameStep step(eng());
  Layer* layer = runLayer();
  step.tick(0);
  const std::size_t before = step.draw().quads.size();
  layer->addChild(Sprite::create("Answer_1.png"));
  EXPECT_EQ(step.draw().quads.size(), before + 1);
}

}  // namespace
}  // namespace hz
