package com.qvx.test;

// Test controls implemented by the native storm library (tests/jni/harness_storm.cc). All but the
// two off-loop counters are for the loop thread, the thread that called startEngine().
public final class StormHarness {
    private StormHarness() {}

    public static native boolean onJvm();
    // Counts the natives' "ignored" lines (no engine running) and keeps the others; before any other thread calls in.
    public static native void captureLog();
    public static native int droppedCalls();
    public static native String[] takeOtherLog();
    public static native void startEngine();
    public static native void stopEngine();
    public static native void tick(int frames);
    public static native int pending();
    public static native int flushCount();
    public static native int writeCount();
    public static native int unreadableWrites();
    // Settings writes that arrived on another thread than the loop thread.
    public static native int offLoopWrites();
    // Harness calls made from another thread than the loop thread (each refused).
    public static native int offLoopCalls();
    public static native float[] writtenRatios();
    public static native int[] writtenLoaded();
    public static native float sceneScaleX();
    public static native float sceneScaleY();
}
