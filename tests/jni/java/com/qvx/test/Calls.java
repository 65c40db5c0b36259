package com.qvx.test;

import java.util.ArrayList;
import java.util.List;

// Every static method the native side may call records itself here: "Class.method(signature)", the
// calling thread and the string argument. A method can be told to throw once, to see the native side
// clear the exception.
public final class Calls {
    public static final class Entry {
        public final String key;
        public final Thread thread;
        public final String arg;
        public final boolean hadArg;

        Entry(String key, Thread thread, boolean hadArg, String arg) {
            this.key = key;
            this.thread = thread;
            this.hadArg = hadArg;
            this.arg = arg;
        }
    }

    private static final List<Entry> entries = new ArrayList<>();
    private static String throwOn = null;

    private Calls() {}

    public static synchronized void record(String key) {
        entries.add(new Entry(key, Thread.currentThread(), false, null));
        maybeThrow(key);
    }

    public static synchronized void record(String key, String arg) {
        entries.add(new Entry(key, Thread.currentThread(), true, arg));
        maybeThrow(key);
    }

    private static void maybeThrow(String key) {
        if (key.equals(throwOn)) {
            throwOn = null;
            throw new IllegalStateException("thrown on purpose by " + key);
        }
    }

    public static synchronized void throwNext(String key) {
        throwOn = key;
    }

    public static synchronized List<Entry> take() {
        List<Entry> out = new ArrayList<>(entries);
        entries.clear();
        return out;
    }
}
