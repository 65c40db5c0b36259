// The functions the host app's Java side calls, as native methods of com.qvx.lib.ads.QVXActivity:
//
//   native void scaleUpView(float ratio);   // an ad banner appeared: squeeze the scene to `ratio` high
//   native void scaleDownView();             // the banner went away: full height again
//   native void GiveRewards();               // accepted, nothing happens
//   native void RewardNotAvailable();        // accepted, nothing happens
//
// They may arrive on any Java thread, so each only posts its effect to the engine's main-thread
// queue; it happens at the start of the next frame. Before the platform has made the engine, and once
// its teardown has begun, they log one line and do nothing. The hz::bridge functions are the same
// entry points without JNI types.
#pragma once

#if HOWZAT_BRIDGE_JNI
#include <jni.h>

extern "C" {
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved);
JNIEXPORT void JNICALL JNI_OnUnload(JavaVM* vm, void* reserved);
JNIEXPORT void JNICALL Java_com_qvx_lib_ads_QVXActivity_scaleUpView(JNIEnv* env, jobject self, jfloat ratio);
JNIEXPORT void JNICALL Java_com_qvx_lib_ads_QVXActivity_scaleDownView(JNIEnv* env, jobject self);
JNIEXPORT void JNICALL Java_com_qvx_lib_ads_QVXActivity_GiveRewards(JNIEnv* env, jobject self);
JNIEXPORT void JNICALL Java_com_qvx_lib_ads_QVXActivity_RewardNotAvailable(JNIEnv* env, jobject self);
}
#endif

namespace hz::bridge {

// The largest ratio scaleUpView() takes.
inline constexpr float kMaxViewRatio = 4.0f;
// Stores "adScaleRation" = ratio, then "Save_isAdLoaded" = true, flushing after each, and scales the
// running scene to (1, ratio) over 0.5 s. A ratio that is not finite or lies outside (0, 4] is refused
// with a log line, and nothing changes.
void scaleUpView(float ratio);
// Stores "Save_isAdLoaded" = false, then "adScaleRation" = 1, flushing after each, and scales the
// running scene back to (1, 1) over 0.5 s.
void scaleDownView();
void giveRewards();
void rewardNotAvailable();

}  // namespace hz::bridge
