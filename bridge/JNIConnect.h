// Calls from the game to the host app's Java side, and the one seam they all go through.
//
//   JNIConnect::showExitDialog();        // static void showExitDialog() of the host activity class
//
// Inside a JVM (the library was loaded by Java, so JNI_OnLoad ran) each call looks up the class and
// the static void method by name and signature and invokes it; a class or method that is not there
// is skipped without a trace. Anywhere else (headless driver, desktop, web) the same call goes to the
// engine's host hook under the Java method's name: engine().host().call("showExitDialog").
//
// The host activity's class path is a build setting (HOWZAT_JNI_HOST_CLASS); the ads class is
// always com/qvx/lib/ads/QVXActivity.
#pragma once

#include <optional>
#include <string>

class JNIConnect {
 public:
  static void showMoreAppBtn();
  // Nothing to do: the host app hides its more-apps button on its own.
  static void hideMoreAppBtn();
  static void showPromotionDialog();
  static void showCustomAds();
  static void showExitDialog();
};

namespace hz::bridge {

inline constexpr const char* kAdsClass = "com/qvx/lib/ads/QVXActivity";
// The host activity class, slash-separated ("com/qvx/howzat/HowzatActivity" unless configured).
const char* hostClass();

// Whether JNI_OnLoad has handed us a JavaVM.
bool onJvm();

// Calls the static void method `method` of `classPath` with the JNI `signature`. With a string
// argument the signature must take one java.lang.String; without one it must take nothing. Off a
// JVM the call goes to the host hook as host().call(method, arg). Never throws, returns nothing.
void callStaticVoid(const char* classPath, const char* method, const char* signature,
                    const std::optional<std::string>& stringArg = std::nullopt);

}  // namespace hz::bridge
