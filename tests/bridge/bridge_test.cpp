// The bridge off a JVM: outgoing calls go to the host front under the Java method names, and the
// natives post their effect to the main-thread queue, which runs it at the start of the next frame.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/JNIConnect.h"
#include "bridge/QVXHelper.h"
#include "platform/jvm/jvm.h"
#include "platform/jvm/natives.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings.h"

namespace {

// Keeps every text the settings write, in order.
class RecordingStorage final : public hz::SettingsStorage {
 public:
  // The pointer is kept and not owned, so the vector has to outlive the engine that takes this
  // storage. The tests declare the vector before the engine for that reason.
  explicit RecordingStorage(std::vector<std::string>* writes) : writes_(writes) {}
  // Reports no stored text, so an engine built on this storage starts without values from an
  // earlier run.
  std::optional<std::string> read() override { return std::nullopt; }
  bool write(std::string_view content) override {
    writes_->emplace_back(content);
    return true;
  }

 private:
  std::vector<std::string>* writes_;
};

// The natives as Java calls them (through their exported JNI names when the JNI side is built).
void scaleUp(float r) {
#if HOWZAT_BRIDGE_JNI
  // The environment and class arguments are null, which holds up as long as the native uses
  // neither of them.
  Java_com_qvx_lib_ads_QVXActivity_scaleUpView(nullptr, nullptr, r);
#else
  hz::bridge::scaleUpView(r);
#endif
}
void scaleDown() {
#if HOWZAT_BRIDGE_JNI
  Java_com_qvx_lib_ads_QVXActivity_scaleDownView(nullptr, nullptr);
#else
  hz::bridge::scaleDownView();
#endif
}
// Calls the two reward natives back to back, so a test sees their combined effect, on the calling
// thread or on one it starts.
void rewards() {
#if HOWZAT_BRIDGE_JNI
  Java_com_qvx_lib_ads_QVXActivity_GiveRewards(nullptr, nullptr);
  Java_com_qvx_lib_ads_QVXActivity_RewardNotAvailable(nullptr, nullptr);
#else
  hz::bridge::giveRewards();
  hz::bridge::rewardNotAvailable();
#endif
}

// Takes over the log sink for its own lifetime and puts the previous one back at the end. Lines
// are appended without a lock, so a test that logs from another thread joins it before reading
// them.
class LogCapture {
 public:
  LogCapture() {
    // The sink captures this, so the object must stay where it was built until the destructor has
    // put the old sink back.
    previous_ = hz::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  ~LogCapture() { hz::setLogSink(std::move(previous_)); }
  bool has(std::string_view needle) const {
    for (const auto& l : lines) {
      if (l.find(needle) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> lines;

 private:
  hz::LogSink previous_;
};

class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest() {
    hz::EngineConfig config;
    config.assetRoot = HOWZAT_TEST_ASSET_DIR;
    config.settings = std::make_unique<RecordingStorage>(&writes);
    // A constant in place of random numbers keeps each run the same.
    config.random = [] { return 4u; };
    engine_ = std::make_unique<hz::Engine>(std::move(config));
    engine_->createView("test").setDesignSize({1024, 768}, hz::ResolutionPolicy::ExactFit);
    // Recording is on from the start, so takeCalls() can hand a test the outgoing calls it made.
    engine_->host().setRecording(true);
  }

  hz::Engine& eng() { return *engine_; }
  // Advances game time by n steps of 1/60 s, so 30 frames are half a second.
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine_->tick(1.0 / 60);
  }
  // Starts a scene and spends one frame on it before returning, so the frame counts in the tests
  // begin after that frame.
  hz::Scene* runScene() {
    hz::Scene* s = hz::Scene::create();
    s->addChild(hz::Layer::create());
    engine_->runWithScene(s);
    frames(1);
    return s;
  }
  // The settings each write held, re-read from the written text.
  std::vector<std::map<std::string, hz::Settings::Value, std::less<>>> written() const {
    std::vector<std::map<std::string, hz::Settings::Value, std::less<>>> out;
    for (const auto& w : writes) {
      std::string error;
      auto values = hz::Settings::parse(w, &error);
      // An ASSERT can't be used here, because it returns without a value and this function has to
      // return one. A text that fails to parse is reported and adds an empty map, so entry i still
      // belongs to writes[i].
      EXPECT_TRUE(values.has_value()) << error;
      out.push_back(values.value_or(std::map<std::string, hz::Settings::Value, std::less<>>{}));
    }
    return out;
  }

  // Members are destroyed in reverse order, so the engine, declared last, goes first. While it
  // shuts down, the log sink and the vector behind its storage are both still valid.
  LogCapture log;
  std::vector<std::string> writes;

 private:
  std::unique_ptr<hz::Engine> engine_;
};

using Values = std::map<std::string, hz::Settings::Value, std::less<>>;

TEST_F(BridgeTest, OffAJvmEveryCallGoesToTheHostHookUnderItsJavaName) {
  ASSERT_FALSE(hz::bridge::onJvm());
  struct Case {
    const char* what;
    void (*call)();
    std::optional<std::string> method;  // nullopt: no call at all
    // nullopt means the call carries no argument, which differs from an empty one: Share passes an
    // empty string, the other calls pass nothing.
    std::optional<std::string> arg;
  };
  const Case cases[] = {
      {"showAdmobFullScreenAd", QVXHelper::ADMOB::showAdmobFullScreenAd, "showInterstitialAd", std::nullopt},
      {"Share", QVXHelper::Bridge::Share, "shareImage", std::string()},
      {"showMoreAppBtn", JNIConnect::showMoreAppBtn, "showMoreAppBtn", std::nullopt},
      {"showPromotionDialog", JNIConnect::showPromotionDialog, "showPromotionDialog", std::nullopt},
      {"showCustomAds", JNIConnect::showCustomAds, "showCustomAds", std::nullopt},
      {"showExitDialog", JNIConnect::showExitDialog, "showExitDialog", std::nullopt},
      {"hideMoreAppBtn", JNIConnect::hideMoreAppBtn, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.call();
    // Taking the calls also clears the record. Without that, the second case would find two calls
    // and fail the size check below.
    const auto calls = eng().host().takeCalls();
    if (!c.method) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    // Stops the test here on a wrong count, since the next lines read calls[0].
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].call, *c.method);
    EXPECT_EQ(calls[0].arg, c.arg);
  }
  // Outgoing calls go straight to the host: they store no setting and post nothing to the main
  // queue.
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(eng().mainQueue().pending(), 0u);
}

// Off a JVM the platform's own host backend is the one chosen, so every call reaches it as it is.
TEST(BridgeHostChoice, OffAJvmThePlatformsHostIsChosen) {
  ASSERT_FALSE(hz::bridge::onJvm());
  auto platform = std::make_unique<hz::NullHost>();
  // The raw pointer is taken before the move, so the test can tell that the same object comes back
  // and not a new one. Given null, chooseHost supplies a NullHost itself.
  hz::HostBackend* mine = platform.get();
  EXPECT_EQ(hz::bridge::chooseHost(std::move(platform)).get(), mine);
  EXPECT_NE(dynamic_cast<hz::NullHost*>(hz::bridge::chooseHost(nullptr).get()), nullptr);
}

TEST_F(BridgeTest, HostClassIsTheConfiguredOne) {
  EXPECT_STREQ(hz::bridge::hostClass(), HOWZAT_JNI_HOST_CLASS);
  EXPECT_STREQ(hz::bridge::kAdsClass, "com/qvx/lib/ads/QVXActivity");
}

TEST_F(BridgeTest, ScaleUpThenDownStoreBothSettingsInOrderWithAFlushAfterEach) {
  hz::Scene* scene = runScene();
  // Flushes are compared with this starting count, so those made before the native is called don't
  // matter.
  const int flushes = eng().settings().flushCount();

  scaleUp(0.8f);
  EXPECT_EQ(eng().mainQueue().pending(), 1u);
  EXPECT_TRUE(writes.empty()) << "nothing happens before the next frame";
  EXPECT_FALSE(eng().settings().values().contains("adScaleRation"));

  frames(1);
  EXPECT_EQ(eng().settings().flushCount(), flushes + 2);
  // Each write holds the whole set of settings at that moment, which makes the order visible: the
  // first has the ratio alone, the second has the flag as well.
  EXPECT_EQ(written(), (std::vector<Values>{
                           {{"adScaleRation", 0.8f}},
                           {{"adScaleRation", 0.8f}, {"Save_isAdLoaded", true}},
                       }));
  // With the frame above this makes 30 frames, the full half second of the scale action. Only the
  // height changes; the width stays at 1.
  frames(29);
  EXPECT_FLOAT_EQ(scene->scaleX(), 1.0f);
  EXPECT_FLOAT_EQ(scene->scaleY(), 0.8f);

  // Clears the recorded texts but not the settings, so the writes below still start from the
  // stored ratio 0.8. Scaling down stores in the opposite order: the flag goes to false first,
  // then the ratio to 1.
  writes.clear();
  scaleDown();
  frames(1);
  EXPECT_EQ(eng().settings().flushCount(), flushes + 4);
  EXPECT_EQ(written(), (std::vector<Values>{
                           {{"adScaleRation", 0.8f}, {"Save_isAdLoaded", false}},
                           {{"adScaleRation", 1.0f}, {"Save_isAdLoaded", false}},
                       }));
  EXPECT_LT(scene->scaleY(), 1.0f) << "the way back takes its time too";
  frames(29);
  EXPECT_FLOAT_EQ(scene->scaleX(), 1.0f);
  EXPECT_FLOAT_EQ(scene->scaleY(), 1.0f);
}

TEST_F(BridgeTest, ScaleToTakesHalfASecondOfGameTime) {
  hz::Scene* scene = runScene();
  scaleUp(0.5f);
  // The frame that runs the posted function also advances the new action, so 15 frames give 15/30
  // of the way from 1 to 0.5, which is 0.75.
  frames(15);  // the posted function and 0.25 s of the action
  EXPECT_NEAR(scene->scaleY(), 0.75f, 1e-5f);
  EXPECT_FLOAT_EQ(scene->scaleX(), 1.0f);
  // After 29 frames the scale is about 1 - 0.5 * 29/30 = 0.517, still clearly above the target.
  // The 30th frame reaches it, and later frames leave it there.
  frames(14);
  EXPECT_GT(scene->scaleY(), 0.5f + 1e-4f);
  frames(1);
  EXPECT_FLOAT_EQ(scene->scaleY(), 0.5f);
  frames(30);
  EXPECT_FLOAT_EQ(scene->scaleY(), 0.5f);
}

TEST_F(BridgeTest, ANativeCalledFromAnotherThreadTakesEffectAtTheNextFrame) {
  hz::Scene* scene = runScene();
  std::thread java([] { scaleUp(0.7f); });
  // Joining first means the native has returned before the checks, so an unchanged scene shows
  // that the effect is waiting for a frame and not that the thread was slow.
  java.join();
  EXPECT_TRUE(writes.empty());
  EXPECT_FLOAT_EQ(scene->scaleY(), 1.0f);
  frames(1);
  EXPECT_EQ(writes.size(), 2u);
  EXPECT_FLOAT_EQ(eng().settings().getFloat("adScaleRation"), 0.7f);
  EXPECT_TRUE(eng().settings().getBool("Save_isAdLoaded"));
  frames(29);
  EXPECT_FLOAT_EQ(scene->scaleY(), 0.7f);
}

TEST_F(BridgeTest, ARatioThatIsNotFiniteOrOutsideZeroToFourIsRefusedAndNothingChanges) {
  // NaN or an infinity left the scene's scale NaN for good, even after a scale back; 3.4e38 left it 0.
  hz::Scene* scene = runScene();
  // 3.4e38f is finite, so a finiteness test alone would let it through and the upper limit has to
  // stop it. -0.0f compares equal to 0 and fails "above 0", and the last value is the negative
  // number closest to zero.
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(), 3.4e38f, 4.0001f, 0.0f, -0.0f, -0.5f,
                       std::numeric_limits<float>::denorm_min() * -1};
  for (const float r : bad) {
    SCOPED_TRACE(r);
    // Emptied for each value, so the check for exactly one line covers this refusal alone.
    log.lines.clear();
    scaleUp(r);
    frames(1);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("scaleUpView ignored: the ratio"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("above 0 and at most 4"), std::string::npos) << log.lines[0];
    // Long enough for a half-second action to finish, so one started by mistake would show in the
    // scale.
    frames(30);
    EXPECT_FLOAT_EQ(scene->scaleY(), 1.0f);
  }
  EXPECT_TRUE(writes.empty());
  // The edges of the range are taken, and the scene can still be scaled back.
  for (const float r : {4.0f, std::numeric_limits<float>::denorm_min(), 0.6f}) {
    // 4 is included in the range, and the smallest positive float is still above 0. For that tiny
    // value the comparison allows almost no error, so the action has to end on its target itself
    // and not on a rounded sum of steps.
    scaleUp(r);
    frames(31);
    EXPECT_FLOAT_EQ(scene->scaleY(), r);
  }
  scaleDown();
  frames(31);
  EXPECT_FLOAT_EQ(scene->scaleY(), 1.0f);
}

TEST_F(BridgeTest, WithoutARunningSceneTheSettingsAreStillStored) {
  // No scene has been run, so the posted function finds nothing to scale. It must still store the
  // ratio and the flag, giving the usual two writes.
  scaleUp(0.9f);
  frames(1);
  EXPECT_EQ(writes.size(), 2u);
  EXPECT_FLOAT_EQ(eng().settings().getFloat("adScaleRation"), 0.9f);
  EXPECT_EQ(eng().runningScene(), nullptr);
}

TEST_F(BridgeTest, TheRewardNativesDoNothing) {
  hz::Scene* scene = runScene();
  const int flushes = eng().settings().flushCount();
  const std::size_t logLines = log.lines.size();
  rewards();
  // The natives run once on this thread and once on another, and neither way may post, log, store
  // or call the host.
  std::thread java(rewards);
  java.join();
  EXPECT_EQ(eng().mainQueue().pending(), 0u);
  frames(31);
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(eng().settings().flushCount(), flushes);
  EXPECT_TRUE(eng().host().takeCalls().empty());
  EXPECT_FLOAT_EQ(scene->scaleX(), 1.0f);
  EXPECT_FLOAT_EQ(scene->scaleY(), 1.0f);
  EXPECT_EQ(log.lines.size(), logLines);
}

TEST(BridgeWithoutEngine, NativesAndCallsLogAndDoNothing) {
  ASSERT_FALSE(hz::Engine::exists());
  LogCapture log;
  scaleUp(0.5f);
  scaleDown();
  rewards();
  JNIConnect::showExitDialog();
  QVXHelper::Bridge::Share();
  EXPECT_TRUE(log.has("scaleUpView ignored: no engine is running"));
  EXPECT_TRUE(log.has("scaleDownView ignored: no engine is running"));
  EXPECT_TRUE(log.has("showExitDialog dropped"));
  EXPECT_TRUE(log.has("shareImage dropped"));
  // Two lines come from the scale natives and two from the outgoing calls; the reward natives add
  // none.
  EXPECT_EQ(log.lines.size(), 4u);
}

// An engine that has ended takes no more calls: a native from another thread after its teardown is
// logged and dropped, and what was posted but not yet run goes with the engine, never run on it.
TEST(BridgeAfterTeardown, NativesAreDroppedAndWhatWasPendingIsNotRun) {
  LogCapture log;
  std::vector<std::string> writes;
  {
    hz::EngineConfig config;
    config.assetRoot = "";
    config.settings = std::make_unique<RecordingStorage>(&writes);
    hz::Engine engine(std::move(config));
    // Posted but not run: no tick follows before the scope ends and takes the engine with it.
    scaleUp(0.6f);
    ASSERT_EQ(engine.mainQueue().pending(), 1u);
  }
  EXPECT_TRUE(writes.empty()) << "the pending effect went with the engine";
  std::thread java([] {
    scaleUp(0.5f);
    scaleDown();
  });
  java.join();
  EXPECT_TRUE(log.has("scaleUpView ignored: no engine is running"));
  EXPECT_TRUE(log.has("scaleDownView ignored: no engine is running"));
  // With no engine to post to, postToMain returns false.
  EXPECT_FALSE(hz::Engine::postToMain([] {}));

  // A later engine takes calls again, on its own queue.
  hz::EngineConfig config;
  config.assetRoot = "";
  config.settings = std::make_unique<RecordingStorage>(&writes);
  hz::Engine again(std::move(config));
  std::thread later([] { scaleUp(0.7f); });
  later.join();
  // Exactly one entry, so the 0.6 call left pending on the first engine was not carried over. Its
  // tick then gives the two writes of a single scale-up.
  EXPECT_EQ(again.mainQueue().pending(), 1u);
  again.tick(1.0 / 60);
  EXPECT_EQ(writes.size(), 2u);
}

}  // namespace
