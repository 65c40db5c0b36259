// The JVM backend of the host front: when the app's Java side has loaded the game (JNI_OnLoad ran),
// the host calls go to static void methods of its classes, and the natives of natives.h come back.
//
//   hz::EngineConfig config;
//   config.host = hz::bridge::chooseHost(std::make_unique<PlatformHost>());   // at start-up
//
// A host call "m" without a text is the method m "()V", with a text m "(Ljava/lang/String;)V": of the
// ads class for "showInterstitialAd", of the host activity class for every other. Each call looks up
// the class and method on the calling thread (attaching it to the JVM for the call if it is not)
// and invokes it; a class or method that is not there is skipped without a trace, and a Java
// exception is cleared and logged. Web addresses go to the platform's backend.
//
// The host activity's class path is a build setting (HOWZAT_JNI_HOST_CLASS in platform/jvm/CMakeLists.txt).
#pragma once

#include <memory>

#include "engine/host.h"

namespace hz::bridge {

inline constexpr const char* kAdsClass = "com/qvx/lib/ads/QVXActivity";
// The host activity class, slash-separated.
const char* hostClass();

// Whether JNI_OnLoad has handed us a JavaVM.
bool onJvm();

// The host backend for this process: the JVM's (passing web addresses on to `platform`) when Java
// loaded us, otherwise `platform` itself.
std::unique_ptr<HostBackend> chooseHost(std::unique_ptr<HostBackend> platform);

}  // namespace hz::bridge
