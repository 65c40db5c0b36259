package com.qvx.test;

// A host activity class that has only one of the calls in the form the bridge looks for: the others
// are missing, take other arguments, or are not static.
public class PartialHost {
    static final String HOST = "com/qvx/test/PartialHost";

    public static void showMoreAppBtn(int unused) { Calls.record(HOST + ".showMoreAppBtn(I)V"); }
    public void showPromotionDialog() { Calls.record(HOST + ".showPromotionDialog()V instance"); }
    // showCustomAds: not there at all.
    public static void showExitDialog() { Calls.record(HOST + ".showExitDialog()V"); }
    public static void shareImage() { Calls.record(HOST + ".shareImage()V"); }
    public static int shareImage(String path) { Calls.record(HOST + ".shareImage(Ljava/lang/String;)I", path); return 0; }
}
