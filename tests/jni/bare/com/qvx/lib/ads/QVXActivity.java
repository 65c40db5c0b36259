package com.qvx.lib.ads;

// An ads class without the call the game makes: only an overload of another signature.
public class QVXActivity {
    public static void showInterstitialAd(int unused) {
        com.qvx.test.Calls.record("com/qvx/lib/ads/QVXActivity.showInterstitialAd(I)V");
    }

    public native void scaleUpView(float ratio);
    public native void scaleDownView();
    public native void GiveRewards();
    public native void RewardNotAvailable();
}
