package com.qvx.test;

import com.qvx.lib.ads.QVXActivity;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

// The bridge on a real JVM. Usage: java -Djava.library.path=DIR com.qvx.test.BridgeTest LIB MODE
//   full     the host class exists with every call (and decoy overloads beside them)
//   nohost   the library's host class path names a class that does not exist
//   partial  the host class lacks most calls or has them in another form, and the ads class lacks
//            showInterstitialAd()V
// Prints one line per failed check and exits with 1 if any failed.
public final class BridgeTest {
    private static final String ADS = "com/qvx/lib/ads/QVXActivity";
    private static final List<String> failures = new ArrayList<>();
    private static String host;

    private BridgeTest() {}

    private static void check(boolean ok, String what) {
        if (!ok) {
            failures.add(what);
            System.out.println("FAILED: " + what);
        }
    }

    private static void checkStatus(int status, String what) {
        check(status == 0, what + ": call status " + status + " (1 pending exception, 2 attach changed, "
                + "4 unknown op, 8 left attached, 16 no thread)");
    }

    private static boolean near(float a, float b) {
        return Math.abs(a - b) < 1e-5f;
    }

    private static boolean logHas(String[] lines, String needle) {
        for (String l : lines) {
            if (l.contains(needle)) return true;
        }
        return false;
    }

    // Each outgoing call of the game, with the one Java method it must reach (null: none).
    private static String[][] outgoing() {
        return new String[][] {
            {"showAdmobFullScreenAd", ADS + ".showInterstitialAd()V"},
            {"showMoreAppBtn", host + ".showMoreAppBtn()V"},
            {"showPromotionDialog", host + ".showPromotionDialog()V"},
            {"showCustomAds", host + ".showCustomAds()V"},
            {"showExitDialog", host + ".showExitDialog()V"},
            {"Share", host + ".shareImage(Ljava/lang/String;)V"},
            {"hideMoreAppBtn", null},
        };
    }

    private interface Caller {
        int call(String op) throws Exception;
    }

    private static int onJavaThread(String op) throws InterruptedException {
        int[] status = {-1};
        Thread t = new Thread(() -> status[0] = Harness.call(op), "second-java-thread");
        t.start();
        t.join();
        return status[0];
    }

    // Every call reaches exactly its Java method, once, on the calling thread, and no other.
    private static void outgoingCalls(String how, Caller caller, boolean expectCallerThread) throws Exception {
        for (String[] c : outgoing()) {
            Calls.take();
            Thread me = Thread.currentThread();
            int status = caller.call(c[0]);
            checkStatus(status, how + " " + c[0]);
            List<Calls.Entry> got = Calls.take();
            if (c[1] == null) {
                check(got.isEmpty(), how + " " + c[0] + " reaches no Java method, got " + keys(got));
                continue;
            }
            check(got.size() == 1 && got.get(0).key.equals(c[1]),
                    how + " " + c[0] + " reaches " + c[1] + " once, got " + keys(got));
            if (got.size() == 1) {
                check(expectCallerThread == (got.get(0).thread == me),
                        how + " " + c[0] + " runs on " + (expectCallerThread ? "the calling thread" : "another thread")
                                + ", ran on " + got.get(0).thread.getName());
                if (c[0].equals("Share")) {
                    check(got.get(0).hadArg && "".equals(got.get(0).arg),
                            how + " Share passes an empty string, got " + got.get(0).arg);
                }
            }
        }
        check(Harness.takeHostCalls().length == 0, how + ": on a JVM nothing goes to the host hook");
    }

    private static List<String> keys(List<Calls.Entry> entries) {
        List<String> out = new ArrayList<>();
        for (Calls.Entry e : entries) out.add(e.key);
        return out;
    }

    private static void full() throws Exception {
        check(host.equals(Harness.hostClass()), "host class path");
        outgoingCalls("on the Java main thread", Harness::call, true);
        outgoingCalls("on a second Java thread", BridgeTest::onJavaThread, false);
        outgoingCalls("on a native thread", Harness::callFromNativeThread, false);

        // A Java method that throws: the exception is cleared, logged, and the next call works.
        for (String[] c : outgoing()) {
            if (c[1] == null) continue;
            Harness.takeLog();
            Calls.throwNext(c[1]);
            checkStatus(Harness.call(c[0]), "a throwing " + c[0]);
            check(logHas(Harness.takeLog(), "threw"), "a throwing " + c[0] + " is logged");
            Calls.take();
            checkStatus(Harness.call(c[0]), c[0] + " after a throw");
            check(Calls.take().size() == 1, c[0] + " after a throw reaches Java");
        }
    }

    private static void noHost() throws Exception {
        check(Harness.hostClass().equals("com/qvx/test/NoSuchActivity"), "host class path of this build");
        for (Caller caller : new Caller[] {Harness::call, Harness::callFromNativeThread}) {
            for (String[] c : outgoing()) {
                Calls.take();
                checkStatus(caller.call(c[0]), "missing host class: " + c[0]);
                List<Calls.Entry> got = Calls.take();
                boolean ads = c[0].equals("showAdmobFullScreenAd");
                check(ads ? got.size() == 1 : got.isEmpty(), "missing host class: " + c[0] + " got " + keys(got));
            }
        }
        check(Harness.takeHostCalls().length == 0, "missing host class: nothing goes to the host hook");
    }

    private static void partial() throws Exception {
        check(Harness.hostClass().equals("com/qvx/test/PartialHost"), "host class path of this build");
        for (Caller caller : new Caller[] {Harness::call, Harness::callFromNativeThread}) {
            for (String[] c : outgoing()) {
                Calls.take();
                checkStatus(caller.call(c[0]), "missing method: " + c[0]);
                List<Calls.Entry> got = Calls.take();
                if (c[0].equals("showExitDialog")) {
                    check(got.size() == 1 && got.get(0).key.equals("com/qvx/test/PartialHost.showExitDialog()V"),
                            "the one method that is there is called, got " + keys(got));
                } else {
                    check(got.isEmpty(), "missing method: " + c[0] + " calls nothing, got " + keys(got));
                }
            }
        }
        check(Harness.takeHostCalls().length == 0, "missing methods: nothing goes to the host hook");
    }

    private static void expectWrites(String what, String... expected) {
        String[] w = Harness.writes();
        check(Arrays.equals(w, expected), what + ": writes " + Arrays.toString(w) + ", expected "
                + Arrays.toString(expected));
    }

    // The scale natives: settings in order with a flush after each, then a 0.5 s scale-to.
    private static void scaleNatives() throws Exception {
        QVXActivity activity = new QVXActivity();
        int flushes = Harness.flushCount();
        activity.scaleUpView(0.75f);
        check(Harness.pending() == 1, "scaleUpView posts one function to the main thread");
        check(Harness.writes().length == 0 && Harness.flushCount() == flushes, "scaleUpView waits for the frame");
        check(near(Harness.sceneScaleY(), 1f), "scene untouched before the frame");
        Harness.tick(1);
        check(Harness.pending() == 0, "the frame runs the posted function");
        expectWrites("scaleUpView", "adScaleRation=0.75", "Save_isAdLoaded=true;adScaleRation=0.75");
        check(Harness.flushCount() == flushes + 2, "scaleUpView flushes twice");
        Harness.tick(14);
        float mid = Harness.sceneScaleY();
        check(mid < 1f - 1e-3f && mid > 0.75f + 1e-3f, "scale runs over time, at 0.25 s y=" + mid);
        Harness.tick(14);
        check(Harness.sceneScaleY() > 0.75f + 1e-4f, "not there after 29 frames, y=" + Harness.sceneScaleY());
        Harness.tick(1);
        check(near(Harness.sceneScaleX(), 1f) && near(Harness.sceneScaleY(), 0.75f),
                "after 30 frames the scene is at (1, 0.75): (" + Harness.sceneScaleX() + ", "
                        + Harness.sceneScaleY() + ")");

        // scaleDownView from a second Java thread.
        Thread t = new Thread(activity::scaleDownView, "ad-thread");
        t.start();
        t.join();
        check(Harness.pending() == 1, "scaleDownView from another thread posts one function");
        Harness.tick(1);
        expectWrites("scaleDownView", "adScaleRation=0.75", "Save_isAdLoaded=true;adScaleRation=0.75",
                "Save_isAdLoaded=false;adScaleRation=0.75", "Save_isAdLoaded=false;adScaleRation=1");
        check(Harness.flushCount() == flushes + 4, "scaleDownView flushes twice");
        Harness.tick(29);
        check(near(Harness.sceneScaleX(), 1f) && near(Harness.sceneScaleY(), 1f),
                "after 30 frames the scene is back at (1, 1): (" + Harness.sceneScaleX() + ", "
                        + Harness.sceneScaleY() + ")");

        // scaleUpView from a second thread while the main thread runs frames.
        int before = Harness.writes().length;
        Thread u = new Thread(() -> activity.scaleUpView(0.6f), "ad-thread-2");
        u.start();
        Harness.tick(5);
        u.join();
        Harness.tick(1);
        check(Harness.pending() == 0 && Harness.writes().length == before + 2,
                "scaleUpView from a thread racing the frames takes effect once");
        Harness.tick(30);
        check(near(Harness.sceneScaleX(), 1f) && near(Harness.sceneScaleY(), 0.6f),
                "scene at (1, 0.6) after the racing scaleUpView: (" + Harness.sceneScaleX() + ", "
                        + Harness.sceneScaleY() + ")");
    }

    private static void rewardNatives() throws Exception {
        QVXActivity activity = new QVXActivity();
        String[] writes = Harness.writes();
        int flushes = Harness.flushCount();
        float sx = Harness.sceneScaleX(), sy = Harness.sceneScaleY();
        Harness.takeLog();
        Calls.take();
        activity.GiveRewards();
        activity.RewardNotAvailable();
        Thread t = new Thread(() -> {
            activity.GiveRewards();
            activity.RewardNotAvailable();
        });
        t.start();
        t.join();
        check(Harness.pending() == 0, "the reward natives post nothing");
        Harness.tick(31);
        check(Arrays.equals(writes, Harness.writes()) && flushes == Harness.flushCount(),
                "the reward natives store nothing");
        check(sx == Harness.sceneScaleX() && sy == Harness.sceneScaleY(), "the reward natives leave the scene");
        check(Calls.take().isEmpty() && Harness.takeHostCalls().length == 0 && Harness.takeLog().length == 0,
                "the reward natives call and log nothing");
    }

    public static void main(String[] args) throws Exception {
        if (args.length != 2) {
            System.out.println("usage: BridgeTest LIBRARY full|nohost|partial");
            System.exit(2);
        }
        System.loadLibrary(args[0]);
        check(Harness.onJvm(), "JNI_OnLoad ran and kept the JavaVM");
        Harness.captureLog();
        host = Harness.hostClass();

        // Before the platform has made the engine: the natives log and do nothing, calls still go out.
        QVXActivity early = new QVXActivity();
        early.scaleUpView(0.5f);
        early.scaleDownView();
        String[] log = Harness.takeLog();
        check(logHas(log, "scaleUpView ignored") && logHas(log, "scaleDownView ignored"),
                "natives before the engine log their line, got " + Arrays.toString(log));

        Harness.startEngine();
        switch (args[1]) {
            case "full":
                full();
                scaleNatives();
                rewardNatives();
                break;
            case "nohost":
                noHost();
                break;
            case "partial":
                partial();
                scaleNatives();
                break;
            default:
                check(false, "unknown mode " + args[1]);
        }
        Harness.stopEngine();
        early.scaleDownView();
        check(logHas(Harness.takeLog(), "scaleDownView ignored"), "natives after the engine is gone log their line");

        if (!failures.isEmpty()) {
            System.out.println(failures.size() + " check(s) failed");
            System.exit(1);
        }
        System.out.println("bridge on the JVM (" + args[1] + "): all checks passed");
    }
}
