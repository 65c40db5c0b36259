// Helpers around the host app's Java side: the full-screen ad and the share sheet.
//
//   QVXHelper::ADMOB::showAdmobFullScreenAd();   // QVXActivity.showInterstitialAd()
//   QVXHelper::Bridge::Share();                  // <host activity>.shareImage("")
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
