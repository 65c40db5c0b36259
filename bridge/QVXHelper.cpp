#include "bridge/QVXHelper.h"

#include "bridge/host_call.h"

void QVXHelper::ADMOB::showAdmobFullScreenAd() { hz::bridge::hostCall("showInterstitialAd"); }

void QVXHelper::Bridge::Share() { hz::bridge::hostCall("shareImage", std::string()); }
