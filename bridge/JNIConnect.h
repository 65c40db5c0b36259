// Calls from the game to the host app: each asks the engine's host front for the host app's method of
// the same name (engine().host().call("showExitDialog")), and whichever host backend the platform
// chose at start-up carries it out: on a JVM the Java side (platform/jvm/jvm.h), elsewhere the desktop's,
// the page's or the headless driver's host. Before the engine is made a call is logged and dropped.
//
//   JNIConnect::showExitDialog();
#pragma once

class JNIConnect {
 public:
  static void showMoreAppBtn();
  // Nothing to do: the host app hides its more-apps button on its own.
  static void hideMoreAppBtn();
  static void showPromotionDialog();
  static void showCustomAds();
  static void showExitDialog();
};
