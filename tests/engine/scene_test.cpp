// Scene graph, scheduler, transitions and ownership.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/action.h"
#include "engine/sprite.h"
#include "engine_fixture.h"

namespace hz {
namespace {

using test::EngineTest;

// Counts its own destruction; the count outlives the test body, since nodes still in the scene go
// when the engine does.
struct Probe : Node {
  std::shared_ptr<int> destroyed;
  explicit Probe(std::shared_ptr<int> d) : destroyed(std::move(d)) {}
  ~Probe() override { ++*destroyed; }
};

class SceneTest : public EngineTest {};

// The edge's centre starts at x 1088, so scaling by 0.8 about 512 puts it at 512 + 576 * 0.8 =
// 972.8 and shrinks its width from 10 to 8. Only the horizontal scale changes, so the y of 54 must
// stay where it was.
TEST_F(SceneTest, LayerScalesAboutTheCentreOfTheDesignSpace) {
  Layer* layer = runLayer();
  Node* edge = layer->addChild(Node::create());
  edge->setContentSize({10, 10});
  edge->setAnchor({0.5f, 0.5f});
  edge->setPosition(120 + 968, 54);  // a control placed with the horizontal inset
  layer->setScaleX(0.8f);
  // x' = 512 + (x - 512) * 0.8
  const Rect box = edge->worldBox();
  EXPECT_NEAR(box.origin.x + box.size.width / 2, 512 + (1088 - 512) * 0.8, 1e-3);
  EXPECT_NEAR(box.size.width, 8, 1e-4);
  EXPECT_NEAR(box.origin.y + box.size.height / 2, 54, 1e-4);
  layer->setPosition(100, 50);  // the position moves the bottom-left corner
  // Half the box's height of 10 is 5, so origin plus 5 is the centre: 54 moved up by the layer's
  // 50 gives 104.
  EXPECT_NEAR(edge->worldBox().origin.y + 5, 104, 1e-3);
}

// A point goes from the child out to world space and back through three levels, two of them
// scaled. A conversion that skipped a level or applied the inverses in the wrong order would miss
// by far more than the tolerance.
TEST_F(SceneTest, ConversionsRoundTripThroughNestedTransforms) {
  Layer* layer = runLayer();
  layer->setScale(0.8f, 1.0f);
  Sprite* parent = Sprite::create("none.png");
  layer->addChild(parent);
  parent->setContentSize({200, 100});
  parent->setPosition(300, 300);
  parent->setScale(2);
  Node* child = parent->addChild(Node::create());
  child->setPosition(20, 10);
  const Vec2 w = child->convertToWorldSpace({0, 0});
  const Vec2 back = child->convertToNodeSpace(w);
  EXPECT_NEAR(back.x, 0, 1e-3);
  EXPECT_NEAR(back.y, 0, 1e-3);
  // Seen from the parent, the child's origin is just its position (20, 10), because the layer's
  // 0.8 and the parent's own scale of 2 cancel out on the way back.
  const Vec2 inParent = parent->convertToNodeSpace(w);
  EXPECT_NEAR(inParent.x, 20, 1e-3);
  EXPECT_NEAR(inParent.y, 10, 1e-3);
  // Bounding box in the parent's space: centre anchor, scale 2.
  EXPECT_EQ(parent->boundingBox(), (Rect{{100, 200}, {400, 200}}));
}

TEST_F(SceneTest, ChildrenOrderByZThenByAddition) {
  Layer* layer = runLayer();
  Node* a = layer->addChild(Node::create(), 5);
  Node* b = layer->addChild(Node::create(), 0);
  Node* c = layer->addChild(Node::create(), 5);
  Node* d = layer->addChild(Node::create(), -1, 42);
  // Nodes a and c share z 5, so the order in which they were added decides between them, while d
  // comes first with -1 although it was added last.
  EXPECT_EQ(layer->children(), (std::vector<Node*>{d, b, a, c}));
  EXPECT_EQ(layer->childByTag(42), d);
  // Changing z on a node that is already a child must re-sort the parent's list, here taking b
  // from second place to last.
  b->setZ(10);
  EXPECT_EQ(layer->children(), (std::vector<Node*>{d, a, c, b}));
}

TEST_F(SceneTest, OpacityAndColourCascade) {
  Layer* layer = runLayer();
  layer->setOpacity(128);
  layer->setColor({255, 0, 255});
  Node* n = layer->addChild(Node::create());
  n->setOpacity(128);
  n->setColor({100, 200, 255});
  // Opacities multiply down the tree, so two halves show as about a quarter (0.252). Colours
  // multiply per channel in the same way: the layer's green of 0 wipes out the node's 200, while
  // its 255 leaves red and blue alone.
  EXPECT_NEAR(n->displayedOpacity(), (128 / 255.0) * (128 / 255.0), 1e-5);
  EXPECT_EQ(n->displayedColor(), (Color3{100, 0, 255}));
}

TEST_F(SceneTest, UnaddedAndRemovedNodesAreReleasedAtTheEndOfTheFrame) {
  Layer* layer = runLayer();
  auto destroyed = std::make_shared<int>(0);
  make<Probe>(destroyed);  // never added
  Node* kept = layer->addChild(make<Probe>(destroyed));
  Node* removed = layer->addChild(make<Probe>(destroyed));
  removed->addChild(make<Probe>(destroyed));
  layer->removeChild(removed);
  EXPECT_EQ(*destroyed, 0) << "nothing is destroyed in the middle of a frame";
  frames(1);
  // The three are the probe that was never added, the removed one, and the child that went with
  // it. The kept probe is still owned by the layer.
  EXPECT_EQ(*destroyed, 3);
  EXPECT_EQ(kept->parent(), layer);
}

TEST_F(SceneTest, RemovedWithoutCleanupCanBeAddedAgainInTheSameFrame) {
  Layer* layer = runLayer();
  auto destroyed = std::make_shared<int>(0);
  Node* n = layer->addChild(make<Probe>(destroyed));
  n->runAction(act::moveTo(1, {60, 0}));
  // Passing false keeps the node's actions. The node has no parent until addChild below, which has
  // to happen before the frame ends or it would be released.
  layer->removeChild(n, false);
  Node* other = layer->addChild(Node::create());
  other->addChild(n);
  frames(30);
  EXPECT_EQ(*destroyed, 0);
  // Thirty frames are half a second, so a one-second move to x 60 has reached 30, as if the change
  // of parent had not happened.
  EXPECT_NEAR(n->position().x, 30, 1e-3) << "actions survive a removal without cleanup";
}

TEST_F(SceneTest, AddingANodeThatHasAParentIsRefused) {
  Layer* layer = runLayer();
  Node* n = layer->addChild(Node::create());
  Node* other = layer->addChild(Node::create());
  // A refused add returns null and leaves the tree as it was, so a node must be removed from its
  // parent before it can go to another.
  EXPECT_EQ(other->addChild(n), nullptr);
  EXPECT_EQ(n->parent(), layer);
  EXPECT_TRUE(logged("already has a parent"));
}

TEST_F(SceneTest, SchedulerCallsEveryIntervalAndRestartsWhenScheduledAgain) {
  Layer* layer = runLayer();
  std::vector<std::uint64_t> at;
  layer->schedule("Tick", [&] { at.push_back(eng().frames()); }, 2.0);
  frames(120);
  // Sixty frames make a second, so an interval of 2.0 first fires in frame 120, not at once when
  // scheduled.
  ASSERT_EQ(at, (std::vector<std::uint64_t>{120}));
  frames(60);
  // Scheduling under a name already in use replaces the entry and drops its progress. Without the
  // restart the next call would come in frame 240; with it, it comes at 180 + 120 = 300.
  layer->schedule("Tick", [&] { at.push_back(eng().frames()); }, 2.0);  // restart at frame 180
  frames(119);
  EXPECT_EQ(at.size(), 1u);
  frames(1);
  EXPECT_EQ(at.back(), 300u);
  EXPECT_TRUE(layer->isScheduled("Tick"));
  layer->unschedule("Tick");
  EXPECT_FALSE(layer->isScheduled("Tick"));
  // Two whole intervals pass here, so a timer that was still alive would have added two more
  // calls.
  frames(240);
  EXPECT_EQ(at.size(), 2u);
}

TEST_F(SceneTest, SchedulerHoldsWhilePausedAndKeepsItsProgress) {
  Layer* layer = runLayer();
  int calls = 0;
  layer->schedule("Tick", [&] { ++calls; }, 1.0);
  frames(30);
  eng().pause();
  frames(600);
  EXPECT_EQ(calls, 0);
  eng().resume();
  // The 30 frames before the pause count and the 600 during it do not, so the 60th counted frame
  // is the first one after these 29.
  frames(29);
  EXPECT_EQ(calls, 0);
  frames(1);
  EXPECT_EQ(calls, 1);
}

TEST_F(SceneTest, ACallThatReschedulesItselfRestartsItsOwnInterval) {
  Layer* layer = runLayer();
  int calls = 0;
  // The function replaces its own timer entry while that entry is being called, so the scheduler
  // must cope with the change in the middle of the call. It refers to itself by reference and has
  // to outlive the frames run below.
  std::function<void()> tick = [&] {
    ++calls;
    layer->schedule("Tick", tick, 1.0);
  };
  layer->schedule("Tick", tick, 1.0);
  frames(180);
  // One call per 60 frames gives three in 180; a restart that lost or gained a frame each time
  // would add up here.
  EXPECT_EQ(calls, 3);
}

TEST_F(SceneTest, FadeTransitionTiming) {
  Layer* first = runLayer();
  auto destroyed = std::make_shared<int>(0);
  first->addChild(make<Probe>(destroyed));
  Scene* next = Scene::create();
  Layer* nextLayer = Layer::create();
  next->addChild(nextLayer);
  int started = 0;
  nextLayer->runAction(act::call([&] { ++started; }));
  eng().replaceScene(next, 1.0);
  // The new scene counts as the running one at once, although the old one is still what is drawn
  // during the first half of the fade.
  EXPECT_EQ(eng().runningScene(), next);
  ASSERT_TRUE(eng().transition());
  frames(1);
  EXPECT_EQ(started, 1) << "the new scene's actions start with the transition";

  DrawList list;
  frames(14);  // a quarter: the old scene under black at half opacity
  eng().buildDrawList(list);
  ASSERT_FALSE(list.quads.empty());
  // The black cover is the last quad in the list, above everything else. After 15 of 60 frames it
  // is halfway to full black, which is 127.5 of 255, hence the tolerance of 1.
  EXPECT_NEAR(list.quads.back().color.a, 128, 1);
  frames(30);  // three quarters: the new scene coming out of black
  eng().buildDrawList(list);
  EXPECT_NEAR(list.quads.back().color.a, 128, 1);

  EXPECT_EQ(*destroyed, 0);
  frames(15);
  EXPECT_FALSE(eng().transition());
  EXPECT_EQ(*destroyed, 1) << "the old scene is released when the fade ends";
}

TEST_F(SceneTest, ReplaceWithoutFadeReleasesTheOldSceneAtTheEndOfTheFrame) {
  Layer* first = runLayer();
  auto destroyed = std::make_shared<int>(0);
  first->addChild(make<Probe>(destroyed));
  Scene* next = Scene::create();
  eng().replaceScene(next);
  EXPECT_FALSE(eng().transition());
  EXPECT_EQ(*destroyed, 0);
  frames(1);
  EXPECT_EQ(*destroyed, 1);
}

TEST_F(SceneTest, PauseHoldsTheTransitionToo) {
  runLayer();
  eng().replaceScene(Scene::create(), 1.0);
  frames(30);
  eng().pause();
  frames(100);
  ASSERT_TRUE(eng().transition());
  // The 100 paused frames add nothing to the half second already elapsed, so 30 more frames
  // complete the fade.
  EXPECT_NEAR(eng().transition()->elapsed, 0.5, 1e-9);
  eng().resume();
  frames(30);
  EXPECT_FALSE(eng().transition());
}

TEST_F(SceneTest, MainQueueRunsPostsFromOtherThreadsOnTheNextFrame) {
  runLayer();
  // Atomic because eight threads add to it at once, whereas ran can stay a plain int.
  std::atomic<int> posted{0};
  int ran = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        eng().mainQueue().post([&ran] { ++ran; });  // ran is touched only on the main thread
        ++posted;
      }
    });
  }
  // Joining first makes sure that all 8 * 1000 posts are queued before the frame that must run
  // them, and keeps the locals captured by reference alive while the threads use them.
  for (auto& t : threads) t.join();
  EXPECT_EQ(ran, 0);
  frames(1);
  EXPECT_EQ(ran, 8000);
  EXPECT_EQ(posted.load(), 8000);
}

TEST_F(SceneTest, MissingPictureIsAnEmptyStandInAndOneLogLine) {
  Layer* layer = runLayer();
  Sprite* s = Sprite::create("NoSuchPicture.png");
  layer->addChild(s);
  // A second request for the same missing picture must not log again, which the count below
  // checks.
  Sprite::create("NoSuchPicture.png");
  EXPECT_EQ(s->contentSize(), (Size{0, 0}));
  int lines = 0;
  for (const auto& l : logLines) lines += l.find("NoSuchPicture.png") != std::string::npos;
  EXPECT_EQ(lines, 1);
  Sprite* bad = Sprite::create("../etc/passwd");
  EXPECT_EQ(bad->contentSize(), (Size{0, 0}));
  EXPECT_TRUE(logged("../etc/passwd"));
}

TEST_F(SceneTest, DrawListHoldsVisibleQuadsInDrawingOrderWithCascadedOpacity) {
  Layer* layer = runLayer();
  // Draws its own colour as one quad, taking the cascaded opacity and colour as arguments, so the
  // test can tell the quads apart by their red value.
  struct Box : Node {
    Color3 c;
    explicit Box(Color3 col) : c(col) { setContentSize({10, 10}); }
    void draw(DrawList& list, const Affine& world, float opacity, Color3 color) const override {
      pushQuad(list, world, {{0, 0}, contentSize()}, tint({static_cast<std::uint8_t>(c.r * color.r / 255), 0, 0},
                                                            opacity));
    }
  };
  Node* top = layer->addChild(make<Box>(Color3{200, 0, 0}), 2);
  layer->addChild(make<Box>(Color3{100, 0, 0}), 1);
  Node* hidden = layer->addChild(make<Box>(Color3{50, 0, 0}), 3);
  hidden->setVisible(false);
  layer->setOpacity(51);
  top->setPosition(100, 100);
  DrawList list;
  eng().buildDrawList(list);
  // The hidden box adds no quad, and the other two come out by z rather than by order of addition:
  // red 100 at z 1, then 200 at z 2.
  ASSERT_EQ(list.quads.size(), 2u);
  EXPECT_EQ(list.quads[0].color.r, 100);
  EXPECT_EQ(list.quads[1].color.r, 200);
  // The layer's 51 / 255 is 0.2, which the fully opaque box turns back into an alpha of 51.
  EXPECT_EQ(list.quads[1].color.a, 51);
  EXPECT_EQ(list.quads[1].corners[0], (Vec2{100, 100}));
  EXPECT_EQ(list.quads[1].corners[2], (Vec2{110, 110}));
}

}  // namespace
}  // namespace hz
