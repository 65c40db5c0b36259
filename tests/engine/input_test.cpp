// Touch and key dispatch: order, claiming, swallowing, switches and handlers that change the scene.
#include <gtest/gtest.h>

#include "engine/input.h"
#include "engine_fixture.h"

namespace hz {
namespace {

using test::EngineTest;

class InputTest : public EngineTest {
 protected:
  // A layer on the running scene at z, with a touch listener that logs into `trace`.
  std::shared_ptr<TouchListener> listen(Layer* layer, std::string name, bool claim, bool swallow) {
    auto l = eng().events().addTouchListener(layer);
    l->swallow = swallow;
    l->onBegan = [this, name, claim](Touch&) {
      trace.push_back(name + ":began");
      return claim;
    };
    l->onMoved = [this, name](Touch&) { trace.push_back(name + ":moved"); };
    l->onEnded = [this, name](Touch& t) {
      trace.push_back(name + ":ended");
      lastEnd = t.location;
    };
    return l;
  }
  Layer* layerAt(int z) {
    Layer* l = Layer::create();
    scene->addChild(l, z);
    return l;
  }
  void SetUp() override {
    scene = Scene::create();
    eng().runWithScene(scene);
  }
  Scene* scene = nullptr;
  std::vector<std::string> trace;
  Vec2 lastEnd;
};

TEST_F(InputTest, TopmostListenerIsAskedFirstAndSwallowingHidesTheTouchBeneath) {
  Layer* bottom = layerAt(0);
  Layer* popup = layerAt(100);
  listen(bottom, "screen", true, false);
  listen(popup, "popup", true, true);
  eng().events().touchBegan(0, {10, 10});
  eng().events().touchEnded(0, {12, 11});
  EXPECT_EQ(trace, (std::vector<std::string>{"popup:began", "popup:ended"}));
  EXPECT_EQ(lastEnd, (Vec2{12, 11}));
}

TEST_F(InputTest, NonSwallowingClaimsLetTheTouchGoOnDown) {
  Layer* bottom = layerAt(0);
  Layer* top = layerAt(5);
  listen(bottom, "bottom", true, false);
  listen(top, "top", true, false);
  eng().events().touchBegan(0, {1, 1});
  eng().events().touchMoved(0, {2, 2});
  eng().events().touchEnded(0, {3, 3});
  EXPECT_EQ(trace, (std::vector<std::string>{"top:began", "bottom:began", "top:moved", "bottom:moved", "top:ended",
                                             "bottom:ended"}));
}

TEST_F(InputTest, ASwallowingListenerThatDeclinesSwallowsNothing) {
  listen(layerAt(0), "screen", true, false);
  listen(layerAt(1), "popup", false, true);
  eng().events().touchBegan(0, {1, 1});
  eng().events().touchEnded(0, {1, 1});
  EXPECT_EQ(trace, (std::vector<std::string>{"popup:began", "screen:began", "screen:ended"}));
}

TEST_F(InputTest, DisabledListenerReceivesNothingAndSwallowsNothing) {
  listen(layerAt(0), "screen", true, false);
  auto popup = listen(layerAt(1), "popup", true, true);
  popup->setEnabled(false);
  eng().events().touchBegan(0, {1, 1});
  eng().events().touchEnded(0, {1, 1});
  EXPECT_EQ(trace, (std::vector<std::string>{"screen:began", "screen:ended"}));
  trace.clear();
  popup->setEnabled(true);
  eng().events().touchBegan(0, {1, 1});
  eng().events().touchEnded(0, {1, 1});
  EXPECT_EQ(trace, (std::vector<std::string>{"popup:began", "popup:ended"}));
}

TEST_F(InputTest, ListenerSwitchedOffBetweenBeganAndEndedGetsNoEnd) {
  auto l = listen(layerAt(0), "screen", true, false);
  eng().events().touchBegan(0, {1, 1});
  l->setEnabled(false);
  eng().events().touchEnded(0, {1, 1});
  EXPECT_EQ(trace, (std::vector<std::string>{"screen:began"}));
}

TEST_F(InputTest, DispatchOffDropsTouchesAndKeys) {
  Layer* layer = layerAt(0);
  listen(layer, "screen", true, false);
  auto keys = eng().events().addKeyListener(layer);
  keys->onReleased = [this](int code) { trace.push_back("key" + std::to_string(code)); };
  eng().events().setEnabled(false);
  eng().events().touchBegan(0, {1, 1});
  eng().events().touchEnded(0, {1, 1});
  eng().events().keyReleased(kKeyBack);
  EXPECT_TRUE(trace.empty());
  eng().events().setEnabled(true);
  eng().events().keyReleased(kKeyBack);
  EXPECT_EQ(trace, (std::vector<std::string>{"key6"}));
}

TEST_F(InputTest, KeysReachEveryEnabledListenerTopFirst) {
  Layer* screen = layerAt(0);
  Layer* popup = layerAt(1000);
  auto a = eng().events().addKeyListener(screen);
  auto b = eng().events().addKeyListener(popup);
  a->onReleased = [this](int) { trace.push_back("screen"); };
  b->onReleased = [this](int) { trace.push_back("popup"); };
  eng().events().keyReleased(kKeyBack);
  EXPECT_EQ(trace, (std::vector<std::string>{"popup", "screen"}));
  trace.clear();
  b->setEnabled(false);
  eng().events().keyReleased(kKeyBack);
  EXPECT_EQ(trace, (std::vector<std::string>{"screen"}));
}

TEST_F(InputTest, ChildLayerOfAScreenIsOnTopOfIt) {
  Layer* screen = layerAt(0);
  Layer* popup = Layer::create();
  screen->addChild(popup, 100);
  listen(screen, "screen", true, false);
  listen(popup, "popup", true, true);
  eng().events().touchBegan(0, {1, 1});
  EXPECT_EQ(trace, (std::vector<std::string>{"popup:began"}));
}

// The order through a deeper tree: a later-drawn sibling's subtree before an earlier one's, a child
// before its parent, a z raised later counting, two listeners of one node the later first.
TEST_F(InputTest, ListenersAreAskedInTheDrawingOrderOfTheirNodesThroughTheTree) {
  Layer* back = layerAt(0);
  Layer* front = layerAt(10);
  Layer* backChild = Layer::create();
  back->addChild(backChild, 5);
  Layer* frontChild = Layer::create();
  front->addChild(frontChild, -1);  // drawn before its parent's own later children, after the parent
  Layer* frontLate = Layer::create();
  front->addChild(frontLate, 3);
  listen(back, "back", false, false);
  listen(backChild, "backChild", false, false);
  listen(front, "front", false, false);
  listen(frontChild, "frontChild", false, false);
  listen(frontLate, "frontLate", false, false);
  listen(frontLate, "frontLate2", false, false);
  eng().events().touchBegan(0, {1, 1});
  EXPECT_EQ(trace, (std::vector<std::string>{"frontLate2:began", "frontLate:began", "frontChild:began", "front:began",
                                             "backChild:began", "back:began"}));
  trace.clear();
  back->setZ(20);
  eng().events().touchBegan(1, {1, 1});
  EXPECT_EQ(trace, (std::vector<std::string>{"backChild:began", "back:began", "frontLate2:began", "frontLate:began",
                                             "frontChild:began", "front:began"}));
}

TEST_F(InputTest, HandlerThatRemovesItsOwnLayerAndAddsAnotherIsSafe) {
  Layer* popup = layerAt(10);
  Layer* screen = layerAt(0);
  listen(screen, "screen", true, false);
  auto l = eng().events().addTouchListener(popup);
  l->swallow = false;
  l->onBegan = [&](Touch&) {
    trace.push_back("popup:began");
    popup->removeFromParent(true);
    Layer* fresh = Layer::create();
    scene->addChild(fresh, 20);
    listen(fresh, "fresh", true, true);
    return true;
  };
  eng().events().touchBegan(0, {1, 1});
  eng().events().touchEnded(0, {1, 1});
  // The removed popup's listener is gone (no end); the listener added meanwhile waits for the next touch.
  EXPECT_EQ(trace, (std::vector<std::string>{"popup:began", "screen:began", "screen:ended"}));
  frames(1);
  trace.clear();
  eng().events().touchBegan(0, {1, 1});
  EXPECT_EQ(trace, (std::vector<std::string>{"fresh:began"}));
}

TEST_F(InputTest, ListenersGoWhenTheirNodeLeavesTheScene) {
  Layer* layer = layerAt(0);
  auto l = listen(layer, "screen", true, false);
  const std::size_t before = eng().events().listenerCount();
  layer->removeFromParent();
  EXPECT_EQ(eng().events().listenerCount(), before - 1);
  EXPECT_FALSE(l->registered());
  eng().events().touchBegan(0, {1, 1});
  EXPECT_TRUE(trace.empty());
}

TEST_F(InputTest, NothingIsDeliveredDuringAFade) {
  Layer* layer = layerAt(0);
  listen(layer, "old", true, false);
  Scene* next = Scene::create();
  Layer* nl = Layer::create();
  next->addChild(nl);
  listen(nl, "new", true, false);
  eng().replaceScene(next, 1.0);
  eng().events().touchBegan(0, {1, 1});
  frames(59);
  eng().events().touchBegan(0, {1, 1});
  EXPECT_TRUE(trace.empty());
  frames(1);
  eng().events().touchBegan(0, {1, 1});
  EXPECT_EQ(trace, (std::vector<std::string>{"new:began"}));
}

TEST_F(InputTest, ViewConvertsPixelsWithYDownToDesignUnitsWithYUp) {
  View v("v", {1136, 640});
  v.setDesignSize({1024, 768}, ResolutionPolicy::ExactFit);
  const Vec2 p = v.toDesign({1136, 0});
  EXPECT_NEAR(p.x, 1024, 1e-3);
  EXPECT_NEAR(p.y, 768, 1e-3);
  const Vec2 q = v.toDesign({568, 320});
  EXPECT_NEAR(q.x, 512, 1e-3);
  EXPECT_NEAR(q.y, 384, 1e-3);
  const Vec2 back = v.toPixels(q);
  EXPECT_NEAR(back.x, 568, 1e-3);
  EXPECT_NEAR(back.y, 320, 1e-3);
}

}  // namespace
}  // namespace hz
