package com.qvx.test;

// Test controls implemented by the native test library (tests/jni/harness.cc).
public final class Harness {
    // Status bits of call() and callFromNativeThread().
    public static final int PENDING_EXCEPTION = 1;
    public static final int ATTACH_CHANGED = 2;
    public static final int UNKNOWN_OP = 4;
    public static final int STILL_ATTACHED = 8;
    public static final int NO_THREAD = 16;

    private Harness() {}

    public static native boolean onJvm();
    public static native String hostClass();
    public static native void captureLog();
    public static native String[] takeLog();
    public static native void startEngine();
    public static native void stopEngine();
    public static native void tick(int frames);
    public static native int pending();
    public static native String[] writes();
    public static native int flushCount();
    public static native float sceneScaleX();
    public static native float sceneScaleY();
    public static native String[] takeHostCalls();
    public static native int call(String op);
    public static native int callFromNativeThread(String op);
}
