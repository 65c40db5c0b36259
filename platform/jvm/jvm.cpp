// The JVM host backend and the native functions the host app calls back. Both live in this one file
// on purpose: a program that chooses the JVM host pulls this object in from the static library, and
// with it JNI_OnLoad and the four exported natives.
#include "platform/jvm/jvm.h"

#include <atomic>
#include <cmath>

#include "platform/jvm/natives.h"
#include "engine/action.h"
#include "engine/engine.h"
#include "engine/log.h"

#ifndef HOWZAT_JNI_HOST_CLASS
#error "HOWZAT_JNI_HOST_CLASS is a build setting (platform/jvm/CMakeLists.txt)"
#endif

namespace hz::bridge {
namespace {

#if HOWZAT_BRIDGE_JNI
std::atomic<JavaVM*> g_vm{nullptr};

// Clears a pending exception; true if there was one.
bool clearPending(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

void callJava(JavaVM* vm, const char* classPath, const char* method, const char* signature,
              const std::optional<std::string>& stringArg) {
  JNIEnv* env = nullptr;
  bool attachedHere = false;
  const jint got = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
  if (got == JNI_EDETACHED) {
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK || !env) {
      log("Java call %s.%s dropped: this thread could not be attached to the JVM", classPath, method);
      return;
    }
    attachedHere = true;
  } else if (got != JNI_OK || !env) {
    log("Java call %s.%s dropped: no JNI environment (GetEnv returned %d)", classPath, method,
        static_cast<int>(got));
    return;
  }
  // Nothing may be called with an exception pending; one left over from earlier is not ours to keep.
  clearPending(env);

  // A missing class (NoClassDefFoundError) or method (NoSuchMethodError) is skipped quietly.
  jclass cls = env->FindClass(classPath);
  if (clearPending(env) || !cls) {
    if (cls) env->DeleteLocalRef(cls);
  } else {
    jmethodID mid = env->GetStaticMethodID(cls, method, signature);
    if (!clearPending(env) && mid) {
      bool threw = false;
      if (stringArg) {
        jstring text = env->NewStringUTF(stringArg->c_str());
        if (!clearPending(env) && text) {
          env->CallStaticVoidMethod(cls, mid, text);
          threw = clearPending(env);
        }
        if (text) env->DeleteLocalRef(text);
      } else {
        env->CallStaticVoidMethod(cls, mid);
        threw = clearPending(env);
      }
      if (threw) log("Java call %s.%s%s threw; the exception was cleared", classPath, method, signature);
    }
    env->DeleteLocalRef(cls);
  }

  if (attachedHere) vm->DetachCurrentThread();
}
#endif

// Posts fn to the main thread of the engine, or logs that none is running (not made yet, or ended).
// The natives run on Java threads; the main queue is the one part of the engine they may touch.
void postToMain(const char* what, std::function<void()> fn) {
  if (!Engine::postToMain(std::move(fn))) log("%s ignored: no engine is running", what);
}

void scaleRunningScene(float sy) {
  if (Scene* scene = engine().runningScene()) scene->runAction(act::scaleTo(0.5, 1.0f, sy));
}

}  // namespace

const char* hostClass() { return HOWZAT_JNI_HOST_CLASS; }

bool onJvm() {
#if HOWZAT_BRIDGE_JNI
  return g_vm.load() != nullptr;
#else
  return false;
#endif
}

namespace {

class JvmHost final : public HostBackend {
 public:
  explicit JvmHost(std::unique_ptr<HostBackend> platform) : platform_(std::move(platform)) {}
  void openUrl(const std::string& url) override { platform_->openUrl(url); }
  void call(std::string_view method, const std::optional<std::string>& arg) override {
    const std::string name(method);
    const char* cls = name == "showInterstitialAd" ? kAdsClass : hostClass();
    const char* signature = arg ? "(Ljava/lang/String;)V" : "()V";
#if HOWZAT_BRIDGE_JNI
    if (JavaVM* vm = g_vm.load()) {
      callJava(vm, cls, name.c_str(), signature, arg);
      return;
    }
#endif
    log("Java call %s.%s%s dropped: the JVM has unloaded the game", cls, name.c_str(), signature);
  }

 private:
  std::unique_ptr<HostBackend> platform_;
};

}  // namespace

std::unique_ptr<HostBackend> chooseHost(std::unique_ptr<HostBackend> platform) {
  if (!platform) platform = std::make_unique<NullHost>();
  if (!onJvm()) return platform;
  return std::make_unique<JvmHost>(std::move(platform));
}

void scaleUpView(float ratio) {
  // The host's number becomes the scene's height: anything but a finite ratio in (0, 4] would leave the
  // scene at NaN or 0 for good (a later scale back cannot mend a NaN).
  // The line is written on the main thread, as every log line is.
  if (!std::isfinite(ratio) || ratio <= 0 || ratio > kMaxViewRatio) {
    postToMain("scaleUpView", [ratio] {
      log("scaleUpView ignored: the ratio %g is not a number above 0 and at most %g", static_cast<double>(ratio),
          static_cast<double>(kMaxViewRatio));
    });
    return;
  }
  postToMain("scaleUpView", [ratio] {
    Settings& s = engine().settings();
    s.setFloat("adScaleRation", ratio);
    s.flush();
    s.setBool("Save_isAdLoaded", true);
    s.flush();
    scaleRunningScene(ratio);
  });
}

void scaleDownView() {
  postToMain("scaleDownView", [] {
    Settings& s = engine().settings();
    s.setBool("Save_isAdLoaded", false);
    s.flush();
    s.setFloat("adScaleRation", 1.0f);
    s.flush();
    scaleRunningScene(1.0f);
  });
}

void giveRewards() {}
void rewardNotAvailable() {}

}  // namespace hz::bridge

#if HOWZAT_BRIDGE_JNI
extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
  hz::bridge::g_vm.store(vm);
  return JNI_VERSION_1_6;
}

JNIEXPORT void JNICALL JNI_OnUnload(JavaVM*, void*) { hz::bridge::g_vm.store(nullptr); }

JNIEXPORT void JNICALL Java_com_qvx_lib_ads_QVXActivity_scaleUpView(JNIEnv*, jobject, jfloat ratio) {
  hz::bridge::scaleUpView(ratio);
}

JNIEXPORT void JNICALL Java_com_qvx_lib_ads_QVXActivity_scaleDownView(JNIEnv*, jobject) {
  hz::bridge::scaleDownView();
}

JNIEXPORT void JNICALL Java_com_qvx_lib_ads_QVXActivity_GiveRewards(JNIEnv*, jobject) {
  hz::bridge::giveRewards();
}

JNIEXPORT void JNICALL Java_com_qvx_lib_ads_QVXActivity_RewardNotAvailable(JNIEnv*, jobject) {
  hz::bridge::rewardNotAvailable();
}

}  // extern "C"
#endif
