/*
 * Runs timed actions on nodes of a live scene and checks on which frame each step takes effect. A
 * test attaches an action, advances the engine with frames(n) and reads the node or a call
 * counter. The expected numbers rest on frames of 1/60 s, so a delay of 0.5 s ends on frame 30.
 * Later tests cover pausing, nodes that enter or leave the scene while they have actions, and
 * callbacks that remove their own layer.
 */
#include "engine/action.h"

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "engine/sprite.h"

namespace hz {
namespace {

using namespace act;
using test::EngineTest;

class ActionTest : public EngineTest {
 protected:
  // Makes the node on first use and returns the same one afterwards. It goes under a running
  // layer, because the actions of a node outside the scene don't advance.
  Node* node() {
    if (!node_) {
      node_ = Node::create();
      runLayer()->addChild(node_);
    }
    return node_;
  }
  Node* node_ = nullptr;
};

TEST(Easing, CurvesHitKnownValues) {
  struct Case {
    double (*f)(double);
    double t, expected;
  };
  // Worked values: backIn(0.5) is 0.25 * (2.70158 * 0.5 - 1.70158) = -0.0876975, so the curve
  // first dips below 0. bounceOut(0.25) is 7.5625 * 0.0625 = 0.47265625.
  const Case cases[] = {
      {ease::backIn, 0, 0},          {ease::backIn, 1, 1},           {ease::backIn, 0.5, -0.0876975},
      {ease::backIn, 0.25, -0.0641365}, {ease::backInOut, 0, 0},     {ease::backInOut, 1, 1},
      {ease::backInOut, 0.5, 0.5},   {ease::backInOut, 0.25, -0.0996818}, {ease::backInOut, 0.75, 1.0996818},
      {ease::bounceOut, 0, 0},       {ease::bounceOut, 1, 1},        {ease::bounceOut, 0.5, 0.765625},
      {ease::bounceOut, 0.25, 0.47265625}, {ease::bounceOut, 0.9, 0.988125},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.f(c.t), c.expected, 1e-6) << "t=" << c.t;
}

TEST_F(ActionTest, DelayCompletesOnTheFrameItsTimeIsReached) {
  int calls = 0;
  node()->runAction(sequence(delay(1.0), call([&] { ++calls; })));
  // 59 frames are about 0.983 s, just short of the delay; the 60th completes it. The 120 frames
  // after that would show a call that repeats.
  frames(59);
  EXPECT_EQ(calls, 0);
  frames(1);
  EXPECT_EQ(calls, 1);
  frames(120);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(node()->runningActions(), 0);
}

TEST_F(ActionTest, InstantStepsRunInTheFrameTheStepBeforeCompletes) {
  std::vector<std::uint64_t> at;
  node()->runAction(sequence(call([&] { at.push_back(eng().frames()); }), delay(0.5),
                             call([&] { at.push_back(eng().frames()); }), hide(),
                             call([&] { at.push_back(eng().frames()); })));
  frames(40);
  ASSERT_EQ(at.size(), 3u);
  // The first call takes no time, so the delay starts within frame 1 and ends on frame 30. hide()
  // takes none either, so the last call lands on frame 30 too.
  EXPECT_EQ(at[0], 1u);
  EXPECT_EQ(at[1], 30u);
  EXPECT_EQ(at[2], 30u);
  EXPECT_FALSE(node()->visible());
}

TEST_F(ActionTest, LeftOverTimeCarriesIntoTheNextStep) {
  // 0.025 s ends in the middle of frame 2; the move gets the other 0.00833 s of that frame.
  node()->setPosition(0, 0);
  node()->runAction(sequence(delay(0.025), moveTo(0.1, {100, 0})));
  frames(2);
  // 8.33 ms of a 100 ms move gives x = 8.33 here, and one more frame gives 25. Dropping the
  // left-over time would leave x at 0 after frame 2.
  EXPECT_NEAR(node()->position().x, 100 * (2.0 / 60 - 0.025) / 0.1, 1e-3);
  frames(1);
  EXPECT_NEAR(node()->position().x, 100 * (3.0 / 60 - 0.025) / 0.1, 1e-3);
  frames(10);
  EXPECT_FLOAT_EQ(node()->position().x, 100);
}

TEST_F(ActionTest, MoveScaleFadeInterpolateFromTheirStartValues) {
  node()->setPosition(10, 20);
  node()->setScale(0.5f);
  node()->runAction(moveTo(1, {110, 220}));
  node()->runAction(scaleTo(1, 1.5f, 2.5f));
  node()->setOpacity(0);
  node()->runAction(fadeIn(1));
  // Half of each action, all three running at once: x goes from 10 to 110 and stands at 60, scaleY
  // from 0.5 to 2.5 and stands at 1.5. Opacity is a whole number near 127.5, hence the tolerance
  // of 1.
  frames(30);
  EXPECT_NEAR(node()->position().x, 60, 1e-3);
  EXPECT_NEAR(node()->position().y, 120, 1e-3);
  EXPECT_NEAR(node()->scaleX(), 1.0, 1e-4);
  EXPECT_NEAR(node()->scaleY(), 1.5, 1e-4);
  EXPECT_NEAR(node()->opacity(), 128, 1);
  frames(30);
  EXPECT_EQ(node()->position(), (Vec2{110, 220}));
  EXPECT_FLOAT_EQ(node()->scaleY(), 2.5f);
  EXPECT_EQ(node()->opacity(), 255);
  node()->runAction(fadeOut(0.5));
  frames(30);
  EXPECT_EQ(node()->opacity(), 0);
}

TEST_F(ActionTest, EasedMoveFollowsTheCurve) {
  node()->setPosition(0, 0);
  node()->runAction(easeBackIn(moveTo(1, {100, 0})));
  frames(30);
  EXPECT_NEAR(node()->position().x, 100 * ease::backIn(0.5), 1e-3);
  // backIn pulls back before it moves forward, so halfway through x is about -8.77, behind the
  // start.
  EXPECT_LT(node()->position().x, 0);
  frames(30);
  EXPECT_FLOAT_EQ(node()->position().x, 100);
}

TEST_F(ActionTest, EasedSequenceRunsEveryStepToItsEnd) {
  node()->setScale(1);
  int calls = 0;
  // The easing covers the whole 0.3 s sequence, 18 frames, and bounceOut doesn't rise steadily:
  // about 0.935 at frame 7 but 0.751 at frame 10. The sequence has to cope with progress that goes
  // back, and still make the call once.
  node()->runAction(easeBounceOut(sequence(scaleTo(0.2, 0.9f), scaleTo(0.1, 1.0f), call([&] { ++calls; }))));
  frames(10);
  EXPECT_LT(node()->scaleX(), 1.0f);
  frames(10);
  EXPECT_FLOAT_EQ(node()->scaleX(), 1.0f);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(node()->runningActions(), 0);
}

TEST_F(ActionTest, RepeatRunsItsInnerActionNTimes) {
  int calls = 0;
  node()->runAction(repeat(sequence(delay(0.1), call([&] { ++calls; })), 3));
  // One round of 0.1 s is 6 frames, so 5 are too few. Three rounds need 18, and the 60 frames
  // below leave ample time for a fourth to show.
  frames(5);
  EXPECT_EQ(calls, 0);
  frames(1);
  EXPECT_EQ(calls, 1);
  frames(60);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(node()->runningActions(), 0);
}

TEST_F(ActionTest, RepeatForeverNeverEndsAndStopsWithStopAll) {
  int calls = 0;
  node()->runAction(repeatForever(sequence(delay(0.5), call([&] { ++calls; }))));
  // 300 frames are 5 s, which is 10 rounds of 0.5 s.
  frames(300);
  EXPECT_EQ(calls, 10);
  EXPECT_EQ(node()->runningActions(), 1);
  node()->stopAllActions();
  EXPECT_EQ(node()->runningActions(), 0);
  frames(60);
  EXPECT_EQ(calls, 10);
}

TEST_F(ActionTest, ZeroLengthForeverLoopRunsOncePerFrame) {
  int calls = 0;
  // The inner action uses up no time, so looping until the frame's time is spent would not end.
  // One round per frame is the rule that prevents it.
  node()->runAction(repeatForever(call([&] { ++calls; })));
  frames(3);
  EXPECT_EQ(calls, 3);
}

TEST_F(ActionTest, PauseHoldsActionsAndResumeContinuesWhereTheyStood) {
  node()->setPosition(0, 0);
  node()->runAction(moveTo(1, {60, 0}));
  frames(15);
  const float before = node()->position().x;
  eng().pause();
  // Frames still pass while paused, but give the actions no time: 15 before and 45 after make up
  // the full second.
  frames(100);
  EXPECT_EQ(node()->position().x, before);
  eng().resume();
  frames(45);
  EXPECT_FLOAT_EQ(node()->position().x, 60);
}

TEST_F(ActionTest, ActionsOfANodeOutsideTheSceneWaitUntilItEnters) {
  Layer* layer = runLayer();
  Node* n = Node::create();
  int calls = 0;
  n->runAction(sequence(delay(0.5), call([&] { ++calls; })));
  EXPECT_EQ(n->runningActions(), 1);
  // Made but not added: the engine still owns it this frame, but it is not running.
  layer->addChild(n);
  // The delay counts from entering the scene, so it still takes all 30 frames.
  frames(29);
  EXPECT_EQ(calls, 0);
  frames(1);
  EXPECT_EQ(calls, 1);
}

TEST_F(ActionTest, RemoveSelfStopsTheNodeAndReleasesItAtTheEndOfTheFrame) {
  Layer* layer = runLayer();
  // Its destructor sets a flag outside the node, so the test can see the release without touching
  // freed memory.
  struct Probe : Node {
    bool* gone;
    explicit Probe(bool* g) : gone(g) {}
    ~Probe() override { *gone = true; }
  };
  bool gone = false;
  Node* p = layer->addChild(make<Probe>(&gone));
  int after = 0;
  p->runAction(sequence(delay(0.1), removeSelf(), call([&] { ++after; })));
  // 0.1 s is 6 frames, so the removal and the release both fall within the last of them.
  frames(6);
  EXPECT_TRUE(gone);
  EXPECT_EQ(after, 0) << "the removed node's actions stop with it";
  EXPECT_EQ(layer->childCount(), 0u);
}

TEST_F(ActionTest, CallbackThatRemovesItsOwnLayerIsSafe) {
  Layer* layer = runLayer();
  Node* child = layer->addChild(Node::create());
  int calls = 0;
  child->runAction(sequence(delay(0.1), call([&] {
                              ++calls;
                              // Removes the layer while the child's sequence is in the middle of a
                              // step. The sequence must stop there, so the second call is not made
                              // and the count stays at 1.
                              layer->removeFromParent(true);
                              child->setPosition(5, 5);  // still alive until the frame ends
                            }),
                            call([&] { ++calls; })));
  frames(10);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(eng().runningScene()->childCount(), 0u);
}

TEST_F(ActionTest, FrameAnimationShowsEachPictureInTurn) {
  Layer* layer = runLayer();
  Sprite* s = Sprite::create("missing-a.png");
  layer->addChild(s);
  s->runAction(repeatForever(animate({"a.png", "b.png", "c.png"}, 0.3)));
  frames(1);
  EXPECT_EQ(s->picture(), "a.png");
  // 0.3 s is the time for each picture, 18 frames, so the checks fall on frames 19, 37 and 55, one
  // past each change. The last shows the loop starting again.
  frames(18);
  EXPECT_EQ(s->picture(), "b.png");
  frames(18);
  EXPECT_EQ(s->picture(), "c.png");
  frames(18);
  EXPECT_EQ(s->picture(), "a.png");
}

TEST_F(ActionTest, StopOneActionLeavesTheOthers) {
  Action* a = node()->runAction(moveTo(1, {100, 0}));
  node()->runAction(scaleTo(1, 2.0f));
  // runAction returns the handle that picks out this one action. It is stopped before the first
  // frame, so the move has no effect and x stays at 0.
  node()->stopAction(a);
  EXPECT_EQ(node()->runningActions(), 1);
  frames(60);
  EXPECT_EQ(node()->position().x, 0);
  EXPECT_FLOAT_EQ(node()->scaleX(), 2.0f);
}

}  // namespace
}  // namespace hz
