// When the engine next needs a frame: never later than the first frame that changes the picture or
// runs game code, and no sooner than it must for what the game commonly shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/action.h"
#include "engine/frame.h"
#include "engine/particles.h"
#include "engine/redraw.h"
#include "engine/sprite.h"
#include "engine_fixture.h"

namespace hz {
namespace {

using namespace act;
using test::EngineTest;

constexpr double kFrame = 1.0 / 60;

class NextFrameTest : public EngineTest {
 protected:
  Sprite* sprite(Layer* layer, Vec2 at = {512, 384}) {
    Sprite* s = Sprite::create("Answer_1.png");
    s->setPosition(at);
    layer->addChild(s);
    return s;
  }

  // Plays `seconds` of frames and checks that every frame the engine said it did not need changed
  // neither the picture nor `calls`; returns the times (seconds from the start) of the frames it did
  // need. A frame is needed once the time the engine gave after the frame before has passed.
  std::vector<double> play(double seconds, const int& calls) {
    std::vector<double> needed;
    DrawList before, after;
    eng().buildDrawList(before);
    double t = 0, due = eng().nextFrameIn();
    int callsBefore = calls;
    for (int i = 0; t + kFrame / 2 < seconds; ++i) {
      eng().tick(kFrame);
      t += kFrame;
      eng().buildDrawList(after);
      const bool isNeeded = due <= kFrame * (1 + 1e-6);
      if (isNeeded) {
        needed.push_back(t);
      } else {
        EXPECT_TRUE(sameDrawList(before, after)) << "the picture changed at " << t << " s, " << due << " s early";
        EXPECT_EQ(calls, callsBefore) << "game code ran at " << t << " s, " << due << " s early";
      }
      due = isNeeded ? eng().nextFrameIn() : due - kFrame;
      before = after;
      callsBefore = calls;
    }
    return needed;
  }
};

TEST_F(NextFrameTest, NothingRunningNeedsNoFrameAndAnythingPostedNeedsOne) {
  EXPECT_EQ(eng().nextFrameIn(), kNever);
  runLayer();
  frames(1);
  EXPECT_EQ(eng().nextFrameIn(), kNever);
  eng().mainQueue().post([] {});
  EXPECT_EQ(eng().nextFrameIn(), 0);
  frames(1);
  EXPECT_EQ(eng().nextFrameIn(), kNever);
}

// What a node's actions ask for, shown and hidden, right after they start and again later.
TEST_F(NextFrameTest, ActionsAskForFramesWhileTheyChangeWhatShows) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<Action>()> make;
    bool hidden;       // the layer hidden
    int framesRun;     // after the first, which starts the action
    double expected;   // seconds until the next frame is needed
  };
  const Case cases[] = {
      {"a move, shown", [] { return moveTo(1, {0, 0}); }, false, 10, 0},
      {"a move, hidden", [] { return moveTo(1, {0, 0}); }, true, 10, kNever},
      {"a finished fade leaves nothing", [] { return fadeOut(0.5); }, false, 40, kNever},
      {"a delay then a show, hidden", [] { return sequence(delay(3), show()); }, true, 59, 2.0},
      {"a delay then a call, shown", [] { return sequence(delay(1), call([] {})); }, false, 29, 0.5},
      {"a delay then a move, shown", [] { return sequence(delay(1), moveTo(1, {0, 0})); }, false, 29, 0.5},
      {"a delay then a move, hidden", [] { return sequence(delay(1), moveTo(1, {0, 0})); }, true, 29, kNever},
      {"the hidden ladder pulse", [] { return repeatForever(sequence(scaleTo(0.3, 1.1f), scaleTo(0.2, 1.0f))); },
       true, 100, kNever},
      {"the shown ladder pulse", [] { return repeatForever(sequence(scaleTo(0.3, 1.1f), scaleTo(0.2, 1.0f))); },
       false, 100, 0},
      {"a blinking frame between pictures", [] { return repeatForever(animate({"Answer_1.png", "Answer_2.png"}, 0.3)); },
       false, 5, 0.2},
      {"a blinking frame before its round ends", [] { return repeatForever(animate({"Answer_1.png", "Answer_2.png"}, 0.3)); },
       false, 23, 0.2},
      {"a blinking frame, hidden", [] { return repeatForever(animate({"Answer_1.png", "Answer_2.png"}, 0.3)); },
       true, 6, kNever},
      {"a repeat's next round", [] { return repeat(sequence(delay(1), hide()), 2); }, false, 89, 0.5},
      {"a repeat's last round over", [] { return repeat(sequence(delay(1), hide()), 2); }, false, 125, kNever},
      {"an eased move, shown", [] { return easeBounceOut(moveTo(1, {0, 0})); }, false, 10, 0},
      {"an eased move, hidden", [] { return easeBounceOut(moveTo(1, {0, 0})); }, true, 10, kNever},
      // The menu title's bounce: the curve keeps its time in the closing delay from a little after
      // the first fifth of the round, so it next changes when the next round starts.
      {"a bounce while it bounces", [] { return repeatForever(easeBounceOut(sequence(scaleTo(0.5, 1.1f), scaleTo(0.5, 1.0f), delay(3)))); },
       false, 20, 0},
      {"a bounce settled into its delay", [] { return repeatForever(easeBounceOut(sequence(scaleTo(0.5, 1.1f), scaleTo(0.5, 1.0f), delay(3)))); },
       false, 59, 3.0},
      {"a bounce settled, its next round", [] { return repeatForever(easeBounceOut(sequence(scaleTo(0.5, 1.1f), scaleTo(0.5, 1.0f), delay(3)))); },
       false, 299, 3.0},
      {"an eased delay before a move, hidden", [] { return easeBackInOut(sequence(delay(1), moveTo(1, {0, 0}))); },
       true, 10, kNever},
  };
  // Off the screen (the ladder slid out): what changes the node in place shows nothing, what moves it
  // may bring it in.
  const Case offScreen[] = {
      {"the slid-out ladder pulse", [] { return repeatForever(sequence(scaleTo(0.3, 1.1f), scaleTo(0.2, 1.0f))); },
       false, 100, kNever},
      {"a fade off the screen", [] { return fadeOut(1); }, false, 10, kNever},
      {"a frame animation off the screen", [] { return repeatForever(animate({"Answer_1.png", "Answer_2.png"}, 0.3)); },
       false, 10, kNever},
      {"a move from off the screen", [] { return moveTo(1, {512, 384}); }, false, 10, 0},
      {"a delay then a move in", [] { return sequence(delay(1), moveTo(1, {512, 384})); }, false, 29, 0.5},
      {"a growth past twice the size", [] { return scaleTo(1, 8.0f); }, false, 10, 0},
  };
  const auto check = [&](const Case& c, Vec2 at) {
    Layer* layer = runLayer();
    Sprite* s = sprite(layer, at);
    if (c.hidden) layer->setVisible(false);
    s->runAction(c.make());
    EXPECT_EQ(eng().nextFrameIn(), 0) << c.what << ": an action yet to start";
    frames(1 + c.framesRun);
    if (c.expected == kNever) {
      EXPECT_EQ(eng().nextFrameIn(), kNever) << c.what;
    } else {
      EXPECT_NEAR(eng().nextFrameIn(), c.expected, 1e-6) << c.what;
    }
  };
  for (const Case& c : cases) check(c, {512, 384});
  for (const Case& c : offScreen) check(c, {2200, 384});
}

TEST_F(NextFrameTest, ScheduledCallsFadesAndParticlesAskForTheirFrames) {
  Layer* layer = runLayer();
  int ticks = 0;
  layer->schedule("Tick", [&] { ++ticks; }, 2.0);
  frames(30);
  EXPECT_NEAR(eng().nextFrameIn(), 1.5, 1e-6) << "the next scheduled call";
  eng().pause();
  EXPECT_EQ(eng().nextFrameIn(), kNever) << "paused, nothing is called";
  eng().resume();

  ParticleSystem* p = ParticleSystem::create("20Rsparticle.plist");
  ASSERT_TRUE(p->loaded());
  layer->addChild(p);
  EXPECT_EQ(eng().nextFrameIn(), 0) << "particles on screen";
  p->setVisible(false);
  EXPECT_NEAR(eng().nextFrameIn(), 1.5, 1e-6) << "hidden particles";
  p->removeFromParent(true);

  Scene* next = Scene::create();
  eng().replaceScene(next, 0.5);
  EXPECT_EQ(eng().nextFrameIn(), 0) << "a fade";
  frames(30);
  EXPECT_EQ(eng().nextFrameIn(), kNever) << "after the fade, the old scene's call went with it";
}

// A scene of everything the game shows at rest and in motion: no frame the engine said it did not
// need changes the picture or runs game code, and a still screen needs only the frames of its steps.
TEST_F(NextFrameTest, NoFrameTheEngineDidNotAskForChangesAnything) {
  Layer* layer = runLayer();
  int calls = 0;
  Sprite* box = sprite(layer, {300, 300});
  Sprite* rung = sprite(layer, {2200, 700});
  rung->runAction(repeatForever(sequence(scaleTo(0.3, 1.1f), scaleTo(0.2, 1.0f))));
  Sprite* hidden = sprite(layer, {700, 700});
  hidden->setVisible(false);
  hidden->runAction(repeatForever(animate({"Answer_1.png", "Answer_2.png"}, 0.3)));
  Sprite* frame = sprite(layer, {100, 100});
  layer->schedule("Tick", [&] { ++calls; }, 2.0);
  const std::vector<double> still = play(5, calls);
  ASSERT_EQ(still.size(), 3u) << "the first frame and the two countdown steps";
  EXPECT_NEAR(still[1], 2.0, 1e-9);
  EXPECT_NEAR(still[2], 4.0, 1e-9);

  box->runAction(sequence(delay(0.5), moveTo(0.25, {320, 300}), delay(0.7), call([&] { ++calls; }), hide(),
                          delay(0.4), show()));
  frame->runAction(repeatForever(animate({"Answer_1.png", "Answer_2.png"}, 0.3)));
  rung->runAction(sequence(delay(1.1), moveTo(0.3, {900, 700})));
  hidden->runAction(sequence(delay(1.7), show()));
  const std::vector<double> moving = play(4, calls);
  EXPECT_LT(moving.size(), 4 * 60u) << "frames between the changes were not needed";
  EXPECT_GT(moving.size(), 15u) << "the move's frames";
}

// Eased actions as the game runs them (the menu title's bounce, a button's push, the question box's
// pulse and slide): no frame the engine skips changes the picture, and the title's rounds need only
// the frames of their bounces.
TEST_F(NextFrameTest, EasedActionsSkipOnlyFramesThatChangeNothing) {
  Layer* layer = runLayer();
  int calls = 0;
  Sprite* title = sprite(layer, {512, 556});
  title->runAction(repeatForever(easeBounceOut(sequence(scaleTo(0.5, 1.1f), scaleTo(0.5, 1.0f), delay(3)))));
  const std::vector<double> bouncing = play(12, calls);
  EXPECT_GT(bouncing.size(), 3 * 40u) << "every frame of three bounces";
  EXPECT_LT(bouncing.size(), 3 * 60u) << "the rest of each round not";
  for (double round : {4.0, 8.0}) {
    EXPECT_TRUE(std::any_of(bouncing.begin(), bouncing.end(), [&](double t) { return std::abs(t - round - kFrame) < 1e-6; }))
        << "the frame after the round at " << round << " s starts";
  }

  Sprite* box = sprite(layer, {300, 300});
  box->runAction(sequence(easeBounceOut(sequence(scaleTo(0.3, 0.9f), scaleTo(0.2, 1.0f))), delay(0.5),
                          easeBackInOut(sequence(scaleTo(0.2, 1.05f), scaleTo(0.1, 1.0f))), delay(0.4),
                          easeBackInOut(moveTo(1.0, {512, 561})), delay(0.3), easeBackIn(moveTo(1.0, {2000, 300})),
                          call([&] { ++calls; })));
  // A call at the end of an eased delay comes when the bounce first lands, not at the end of the ease.
  Sprite* push = sprite(layer, {700, 300});
  push->runAction(easeBounceOut(sequence(scaleTo(0.5, 1.1f), delay(3), call([&] { ++calls; }))));
  play(6, calls);
  EXPECT_EQ(calls, 2);
}

// A loop that sleeps as told plays the same game time as one that runs every frame, and draws the
// same frames, only fewer of them.
TEST_F(NextFrameTest, ASleepingLoopPlaysTheWholeTimeItSleptAndDrawsEachChangeAtOnce) {
  Layer* layer = runLayer();
  Sprite* s = sprite(layer);
  int ticks = 0;
  layer->schedule("Tick", [&] { ++ticks; s->setPosition(s->position() + Vec2{1, 0}); }, 2.0);
  FrameStep step(eng());
  double now = 100, last = now;
  int drawn = 0, woken = 0;
  // The loop wakes just when it planned to (a browser's frame after the sleep is given that time),
  // then a little late, as a timer does: each step is drawn in the one frame it woke for.
  for (const double late : {0.0, 0.004}) {
    const double until = now + 60;
    drawn = woken = 0;
    while (now < until) {
      step.tick(now);
      last = now;
      ++woken;
      if (step.changed()) {
        step.drawn();
        ++drawn;
      }
      const double wait = step.sleep();
      ASSERT_LT(wait, kNever);
      now += std::max(kFrame, wait + late);
    }
    EXPECT_EQ(woken, drawn) << "woken " << late << " s late, a frame that changed nothing";
  }
  EXPECT_EQ(ticks, 60);
  EXPECT_NEAR(eng().time(), kFrame + (last - 100), 1e-6) << "every second slept was played";
  EXPECT_EQ(drawn, 30) << "one frame a step";

  // A gap the loop did not plan, a stall, is still capped.
  step.tick(now);
  const double before = eng().time();
  step.tick(now + 3);
  EXPECT_NEAR(eng().time() - before, kMaxCatchUpFrames * kFrame, 1e-6);
}

TEST(FrameStepSleep, APlannedSleepIsPlayedWholeAndOnlyWhatIsBeyondItIsCapped) {
  const double interval = 1.0 / 60;
  const double cap = kMaxCatchUpFrames * interval;
  struct Case {
    double measured, planned, played;
  };
  const Case cases[] = {
      {2.0, 2.0, 2.0}, {1.5, 2.0, 1.5}, {2.05, 2.0, 2.05}, {3.0, 2.0, 2.0 + cap}, {3600, kNever, 3600}, {3, 0, cap},
  };
  for (const Case& c : cases) {
    const GameStep s = frameStep(c.measured, interval, c.planned);
    EXPECT_NEAR(s.total(), c.played, 1e-9) << c.measured;
    EXPECT_LE(s.step, 1.5 * interval) << c.measured;
  }
}

}  // namespace
}  // namespace hz
