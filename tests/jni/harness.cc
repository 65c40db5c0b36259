// Native side of com.qvx.test.Harness: lets the Java test program drive a headless engine (a running
// scene, frames of 1/60 s, settings whose every write is kept) and call the bridge's outgoing calls
// on Java threads and on a native thread. Linked into a shared library together with the bridge, so
// the JVM loads the bridge's JNI_OnLoad and natives exactly as it would load the game's.
//
// The file ends in .cc so that the gtest folder glob (*.cpp) leaves it out of the test programs.
#include <jni.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "bridge/JNIConnect.h"
#include "bridge/QVXHelper.h"
#include "platform/jvm/jvm.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings.h"

namespace {

// Keeps every content written, in order.
class RecordingStorage final : public hz::SettingsStorage {
 public:
  explicit RecordingStorage(std::vector<std::string>* writes) : writes_(writes) {}
  std::optional<std::string> read() override { return std::nullopt; }
  bool write(std::string_view content) override {
    writes_->emplace_back(content);
    return true;
  }

 private:
  std::vector<std::string>* writes_;
};

// The platform's own host backend, which the bridge chooses off a JVM: every call that reaches it
// is kept (calls arrive on any thread).
class PlatformHost final : public hz::HostBackend {
 public:
  void openUrl(const std::string& url) override { keep("openUrl(" + url + ")"); }
  void call(std::string_view method, const std::optional<std::string>& arg) override {
    keep(arg ? std::string(method) + "(" + *arg + ")" : std::string(method));
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.swap(calls_);
    return out;
  }

 private:
  void keep(std::string c) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(c));
  }
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

std::unique_ptr<hz::Engine> g_engine;
PlatformHost* g_platformHost = nullptr;  // owned by the engine's host front
std::vector<std::string> g_writes;  // main thread only
std::mutex g_logMutex;
std::vector<std::string> g_log;

enum CallStatus : jint {
  kPendingException = 1,
  kAttachChanged = 2,
  kUnknownOp = 4,
  kStillAttached = 8,
  kNoThread = 16,
};

bool runOp(const std::string& op) {
  if (op == "showAdmobFullScreenAd") QVXHelper::ADMOB::showAdmobFullScreenAd();
  else if (op == "Share") QVXHelper::Bridge::Share();
  else if (op == "showMoreAppBtn") JNIConnect::showMoreAppBtn();
  else if (op == "hideMoreAppBtn") JNIConnect::hideMoreAppBtn();
  else if (op == "showPromotionDialog") JNIConnect::showPromotionDialog();
  else if (op == "showCustomAds") JNIConnect::showCustomAds();
  else if (op == "showExitDialog") JNIConnect::showExitDialog();
  else return false;
  return true;
}

std::string toString(JNIEnv* env, jstring s) {
  if (!s) return {};
  const char* chars = env->GetStringUTFChars(s, nullptr);
  if (!chars) return {};
  std::string out(chars);
  env->ReleaseStringUTFChars(s, chars);
  return out;
}

jobjectArray toArray(JNIEnv* env, const std::vector<std::string>& items) {
  jclass stringClass = env->FindClass("java/lang/String");
  if (!stringClass) return nullptr;
  jobjectArray out = env->NewObjectArray(static_cast<jsize>(items.size()), stringClass, nullptr);
  env->DeleteLocalRef(stringClass);
  if (!out) return nullptr;
  for (std::size_t i = 0; i < items.size(); ++i) {
    jstring s = env->NewStringUTF(items[i].c_str());
    if (!s) return nullptr;
    env->SetObjectArrayElement(out, static_cast<jsize>(i), s);
    env->DeleteLocalRef(s);
  }
  return out;
}

// "key=value;key=value" in key order, from one written settings text.
std::string describeWrite(const std::string& text) {
  std::string error;
  auto values = hz::Settings::parse(text, &error);
  if (!values) return "unreadable: " + error;
  std::string out;
  for (const auto& [key, value] : *values) {
    if (!out.empty()) out += ';';
    out += key + '=';
    if (const float* f = std::get_if<float>(&value)) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", static_cast<double>(*f));
      out += buf;
    } else {
      out += std::get<bool>(value) ? "true" : "false";
    }
  }
  return out;
}

}  // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_com_qvx_test_Harness_onJvm(JNIEnv*, jclass) {
  return hz::bridge::onJvm() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jstring JNICALL Java_com_qvx_test_Harness_hostClass(JNIEnv* env, jclass) {
  return env->NewStringUTF(hz::bridge::hostClass());
}

JNIEXPORT void JNICALL Java_com_qvx_test_Harness_captureLog(JNIEnv*, jclass) {
  hz::setLogSink([](std::string_view line) {
    std::lock_guard lock(g_logMutex);
    g_log.emplace_back(line);
  });
}

JNIEXPORT jobjectArray JNICALL Java_com_qvx_test_Harness_takeLog(JNIEnv* env, jclass) {
  std::vector<std::string> lines;
  {
    std::lock_guard lock(g_logMutex);
    lines.swap(g_log);
  }
  return toArray(env, lines);
}

JNIEXPORT void JNICALL Java_com_qvx_test_Harness_startEngine(JNIEnv*, jclass) {
  g_engine.reset();
  g_writes.clear();
  hz::EngineConfig config;
  config.assetRoot = "";
  config.frameSize = {1024, 768};
  config.settings = std::make_unique<RecordingStorage>(&g_writes);
  config.random = [] { return 4u; };
  auto platformHost = std::make_unique<PlatformHost>();
  g_platformHost = platformHost.get();
  // As a program that Java loads starts: the JVM backend in front of the platform's.
  config.host = hz::bridge::chooseHost(std::move(platformHost));
  g_engine = std::make_unique<hz::Engine>(std::move(config));
  g_engine->createView("jni-test").setDesignSize({1024, 768}, hz::ResolutionPolicy::ExactFit);
  hz::Scene* scene = hz::Scene::create();
  scene->addChild(hz::Layer::create());
  g_engine->runWithScene(scene);
  g_engine->tick(1.0 / 60);
}

JNIEXPORT void JNICALL Java_com_qvx_test_Harness_stopEngine(JNIEnv*, jclass) {
  g_engine.reset();
  g_platformHost = nullptr;
}

JNIEXPORT void JNICALL Java_com_qvx_test_Harness_tick(JNIEnv*, jclass, jint frames) {
  for (jint i = 0; g_engine && i < frames; ++i) g_engine->tick(1.0 / 60);
}

JNIEXPORT jint JNICALL Java_com_qvx_test_Harness_pending(JNIEnv*, jclass) {
  return g_engine ? static_cast<jint>(g_engine->mainQueue().pending()) : -1;
}

JNIEXPORT jobjectArray JNICALL Java_com_qvx_test_Harness_writes(JNIEnv* env, jclass) {
  std::vector<std::string> described;
  for (const auto& w : g_writes) described.push_back(describeWrite(w));
  return toArray(env, described);
}

JNIEXPORT jint JNICALL Java_com_qvx_test_Harness_flushCount(JNIEnv*, jclass) {
  return g_engine ? g_engine->settings().flushCount() : -1;
}

JNIEXPORT jfloat JNICALL Java_com_qvx_test_Harness_sceneScaleX(JNIEnv*, jclass) {
  return g_engine && g_engine->runningScene() ? g_engine->runningScene()->scaleX() : -1.0f;
}

JNIEXPORT jfloat JNICALL Java_com_qvx_test_Harness_sceneScaleY(JNIEnv*, jclass) {
  return g_engine && g_engine->runningScene() ? g_engine->runningScene()->scaleY() : -1.0f;
}

JNIEXPORT jobjectArray JNICALL Java_com_qvx_test_Harness_takeHostCalls(JNIEnv* env, jclass) {
  return toArray(env, g_platformHost ? g_platformHost->take() : std::vector<std::string>{});
}

// Runs one outgoing call on the calling (Java) thread.
JNIEXPORT jint JNICALL Java_com_qvx_test_Harness_call(JNIEnv* env, jclass, jstring op) {
  const std::string name = toString(env, op);
  JavaVM* vm = nullptr;
  env->GetJavaVM(&vm);
  jint status = 0;
  if (!runOp(name)) status |= kUnknownOp;
  if (env->ExceptionCheck()) status |= kPendingException;
  JNIEnv* after = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&after), JNI_VERSION_1_6) != JNI_OK || after != env) {
    status |= kAttachChanged;
  }
  return status;
}

// Runs one outgoing call on a new native thread that the JVM has never seen: the bridge has to
// attach it for the call and detach it again.
JNIEXPORT jint JNICALL Java_com_qvx_test_Harness_callFromNativeThread(JNIEnv* env, jclass, jstring op) {
  const std::string name = toString(env, op);
  JavaVM* vm = nullptr;
  env->GetJavaVM(&vm);
  jint status = 0;
  try {
    std::thread worker([&] {
      void* before = nullptr;
      if (vm->GetEnv(&before, JNI_VERSION_1_6) != JNI_EDETACHED) status |= kAttachChanged;
      if (!runOp(name)) status |= kUnknownOp;
      void* now = nullptr;
      if (vm->GetEnv(&now, JNI_VERSION_1_6) != JNI_EDETACHED) status |= kStillAttached;
    });
    worker.join();
  } catch (const std::system_error&) {
    status |= kNoThread;
  }
  return status;
}

}  // extern "C"
