// Native side of com.qvx.test.StormHarness: a headless engine with a running scene whose settings
// storage records every write together with the thread it came on. The Java program runs the game
// loop through tick() on one thread while other Java threads call the bridge's natives; everything
// the natives cause must happen on the loop thread, the thread that made the engine.
//
// Everything here except the loop-thread id is touched by the loop thread only; a write or a tick on
// any other thread is counted (and stays out of the record), not acted on.
//
// The file ends in .cc so that the gtest folder glob (*.cpp) leaves it out of the test programs.
#include <jni.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/jvm/jvm.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings.h"

namespace {

std::thread::id g_loopThread;  // set by startEngine before any other thread calls in
std::atomic<int> g_offLoopWrites{0};
std::atomic<int> g_offLoopTicks{0};

// What one written settings text held; unreadable texts are counted apart.
struct Written {
  float ratio = -1.0f;  // "adScaleRation", -1 when absent
  int loaded = -1;      // "Save_isAdLoaded": 0, 1, or -1 when absent
};
std::vector<Written> g_writes;
int g_unreadable = 0;

class ThreadCheckingStorage final : public hz::SettingsStorage {
 public:
  std::optional<std::string> read() override { return std::nullopt; }
  bool write(std::string_view content) override {
    if (std::this_thread::get_id() != g_loopThread) {
      g_offLoopWrites.fetch_add(1);
      return true;
    }
    std::string error;
    auto values = hz::Settings::parse(content, &error);
    if (!values) {
      ++g_unreadable;
      return true;
    }
    Written w;
    if (auto it = values->find("adScaleRation"); it != values->end()) {
      if (const float* f = std::get_if<float>(&it->second)) w.ratio = *f;
    }
    if (auto it = values->find("Save_isAdLoaded"); it != values->end()) {
      if (const bool* b = std::get_if<bool>(&it->second)) w.loaded = *b ? 1 : 0;
    }
    g_writes.push_back(w);
    return true;
  }
};

std::unique_ptr<hz::Engine> g_engine;

// Log lines arrive on any thread: the natives log a call they drop for want of an engine.
std::mutex g_logMutex;
int g_dropped = 0;
std::vector<std::string> g_otherLog;

bool onLoop() {
  if (std::this_thread::get_id() == g_loopThread) return true;
  g_offLoopTicks.fetch_add(1);
  return false;
}

}  // namespace

extern "C" {

// Also what brings the bridge's natives and JNI_OnLoad into this library from the static bridge.
JNIEXPORT jboolean JNICALL Java_com_qvx_test_StormHarness_onJvm(JNIEnv*, jclass) {
  return hz::bridge::onJvm() ? JNI_TRUE : JNI_FALSE;
}

// Call before any other thread calls in.
JNIEXPORT void JNICALL Java_com_qvx_test_StormHarness_captureLog(JNIEnv*, jclass) {
  hz::setLogSink([](std::string_view line) {
    std::lock_guard lock(g_logMutex);
    if (line.starts_with("scaleUpView ignored: ") || line.starts_with("scaleDownView ignored: ")) {
      ++g_dropped;
    } else {
      g_otherLog.emplace_back(line);
    }
  });
}

// Scale calls logged as dropped because no engine was running (not made yet, or ended).
JNIEXPORT jint JNICALL Java_com_qvx_test_StormHarness_droppedCalls(JNIEnv*, jclass) {
  std::lock_guard lock(g_logMutex);
  return g_dropped;
}

// Every other log line, taken.
JNIEXPORT jobjectArray JNICALL Java_com_qvx_test_StormHarness_takeOtherLog(JNIEnv* env, jclass) {
  std::vector<std::string> lines;
  {
    std::lock_guard lock(g_logMutex);
    lines.swap(g_otherLog);
  }
  jclass stringClass = env->FindClass("java/lang/String");
  if (!stringClass) return nullptr;
  jobjectArray out = env->NewObjectArray(static_cast<jsize>(lines.size()), stringClass, nullptr);
  env->DeleteLocalRef(stringClass);
  for (std::size_t i = 0; out && i < lines.size(); ++i) {
    jstring s = env->NewStringUTF(lines[i].c_str());
    if (!s) return nullptr;
    env->SetObjectArrayElement(out, static_cast<jsize>(i), s);
    env->DeleteLocalRef(s);
  }
  return out;
}

JNIEXPORT void JNICALL Java_com_qvx_test_StormHarness_startEngine(JNIEnv*, jclass) {
  g_engine.reset();
  g_loopThread = std::this_thread::get_id();
  g_writes.clear();
  g_unreadable = 0;
  g_offLoopWrites = 0;
  g_offLoopTicks = 0;
  hz::EngineConfig config;
  config.assetRoot = "";
  config.frameSize = {1024, 768};
  config.settings = std::make_unique<ThreadCheckingStorage>();
  config.random = [] { return 4u; };
  g_engine = std::make_unique<hz::Engine>(std::move(config));
  g_engine->createView("jni-storm").setDesignSize({1024, 768}, hz::ResolutionPolicy::ExactFit);
  hz::Scene* scene = hz::Scene::create();
  scene->addChild(hz::Layer::create());
  g_engine->runWithScene(scene);
  g_engine->tick(1.0 / 60);
}

JNIEXPORT void JNICALL Java_com_qvx_test_StormHarness_stopEngine(JNIEnv*, jclass) {
  if (onLoop()) g_engine.reset();
}

JNIEXPORT void JNICALL Java_com_qvx_test_StormHarness_tick(JNIEnv*, jclass, jint frames) {
  if (!onLoop()) return;
  for (jint i = 0; g_engine && i < frames; ++i) g_engine->tick(1.0 / 60);
}

JNIEXPORT jint JNICALL Java_com_qvx_test_StormHarness_pending(JNIEnv*, jclass) {
  return g_engine && onLoop() ? static_cast<jint>(g_engine->mainQueue().pending()) : -1;
}

JNIEXPORT jint JNICALL Java_com_qvx_test_StormHarness_flushCount(JNIEnv*, jclass) {
  return g_engine && onLoop() ? g_engine->settings().flushCount() : -1;
}

JNIEXPORT jint JNICALL Java_com_qvx_test_StormHarness_writeCount(JNIEnv*, jclass) {
  return onLoop() ? static_cast<jint>(g_writes.size()) : -1;
}

JNIEXPORT jint JNICALL Java_com_qvx_test_StormHarness_unreadableWrites(JNIEnv*, jclass) {
  return onLoop() ? g_unreadable : -1;
}

JNIEXPORT jint JNICALL Java_com_qvx_test_StormHarness_offLoopWrites(JNIEnv*, jclass) {
  return g_offLoopWrites.load();
}

JNIEXPORT jint JNICALL Java_com_qvx_test_StormHarness_offLoopCalls(JNIEnv*, jclass) {
  return g_offLoopTicks.load();
}

// The "adScaleRation" of each recorded write, in order (-1 where absent).
JNIEXPORT jfloatArray JNICALL Java_com_qvx_test_StormHarness_writtenRatios(JNIEnv* env, jclass) {
  if (!onLoop()) return nullptr;
  std::vector<jfloat> ratios;
  ratios.reserve(g_writes.size());
  for (const Written& w : g_writes) ratios.push_back(w.ratio);
  jfloatArray out = env->NewFloatArray(static_cast<jsize>(ratios.size()));
  if (out) env->SetFloatArrayRegion(out, 0, static_cast<jsize>(ratios.size()), ratios.data());
  return out;
}

// The "Save_isAdLoaded" of each recorded write, in order: 1, 0, or -1 where absent.
JNIEXPORT jintArray JNICALL Java_com_qvx_test_StormHarness_writtenLoaded(JNIEnv* env, jclass) {
  if (!onLoop()) return nullptr;
  std::vector<jint> loaded;
  loaded.reserve(g_writes.size());
  for (const Written& w : g_writes) loaded.push_back(w.loaded);
  jintArray out = env->NewIntArray(static_cast<jsize>(loaded.size()));
  if (out) env->SetIntArrayRegion(out, 0, static_cast<jsize>(loaded.size()), loaded.data());
  return out;
}

JNIEXPORT jfloat JNICALL Java_com_qvx_test_StormHarness_sceneScaleX(JNIEnv*, jclass) {
  return g_engine && onLoop() && g_engine->runningScene() ? g_engine->runningScene()->scaleX() : -1.0f;
}

JNIEXPORT jfloat JNICALL Java_com_qvx_test_StormHarness_sceneScaleY(JNIEnv*, jclass) {
  return g_engine && onLoop() && g_engine->runningScene() ? g_engine->runningScene()->scaleY() : -1.0f;
}

}  // extern "C"

// A deliberate data race for tests/jni/tsan_storm.sh: Java threads bump a plain counter at once, and
// ThreadSanitizer has to report it, or the storm's clean run proves nothing. Only TsanCanary calls it.
namespace {
int g_canary = 0;
}  // namespace

extern "C" JNIEXPORT void JNICALL Java_com_qvx_test_TsanCanary_bump(JNIEnv*, jclass) { ++g_canary; }
