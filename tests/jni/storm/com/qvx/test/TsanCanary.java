package com.qvx.test;

import java.util.concurrent.CountDownLatch;

// Four Java threads bump an unsynchronized native counter at once (harness_storm.cc). Under
// ThreadSanitizer this must be reported; tests/jni/tsan_storm.sh runs it to see that the sanitizer
// is watching the library's code on Java threads before it trusts a clean storm.
// Usage: java -Djava.library.path=DIR com.qvx.test.TsanCanary LIB
public final class TsanCanary {
    private TsanCanary() {}

    static native void bump();

    public static void main(String[] args) throws Exception {
        System.loadLibrary(args[0]);
        CountDownLatch go = new CountDownLatch(1);
        Thread[] threads = new Thread[4];
        for (int t = 0; t < threads.length; ++t) {
            threads[t] = new Thread(() -> {
                try {
                    go.await();
                } catch (InterruptedException e) {
                    return;
                }
                for (int i = 0; i < 20000; ++i) bump();
            }, "canary-" + t);
            threads[t].start();
        }
        go.countDown();
        for (Thread t : threads) t.join();
        System.out.println("canary ran");
    }
}
