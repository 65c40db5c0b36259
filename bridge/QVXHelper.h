// Helpers around the host app: the full-screen ad and the share sheet, host calls as in JNIConnect.h.
//
//   QVXHelper::ADMOB::showAdmobFullScreenAd();   // host call "showInterstitialAd"
//   QVXHelper::Bridge::Share();                  // host call "shareImage" with an empty text
#pragma once

namespace QVXHelper {

class ADMOB {
 public:
  static void showAdmobFullScreenAd();
};

class Bridge {
 public:
  static void Share();
};

}  // namespace QVXHelper
