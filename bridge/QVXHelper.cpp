#include "bridge/QVXHelper.h"

#include <string>

#include "bridge/JNIConnect.h"

void QVXHelper::ADMOB::showAdmobFullScreenAd() {
  hz::bridge::callStaticVoid(hz::bridge::kAdsClass, "showInterstitialAd", "()V");
}

void QVXHelper::Bridge::Share() {
  hz::bridge::callStaticVoid(hz::bridge::hostClass(), "shareImage", "(Ljava/lang/String;)V", std::string());
}
