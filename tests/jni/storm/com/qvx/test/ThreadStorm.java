package com.qvx.test;

import com.qvx.lib.ads.QVXActivity;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicLongArray;

// The bridge's natives called from many Java threads at once while this program's main thread makes
// the engine and then runs the game loop. Usage:
//   java -Djava.library.path=DIR com.qvx.test.ThreadStorm LIB [THREADS [ROUNDS]]
//
// Each worker makes ROUNDS rounds of scaleUpView / scaleDownView / GiveRewards / RewardNotAvailable
// (worker t starts its rounds at call t % 4, so the workers end on different calls). Every
// scaleUpView ratio is unique, which lets the recorded settings writes be traced back to the worker
// and round that caused them. The workers are already calling when the engine is made: their first
// EARLY rounds come before it, and what they call while it is being made may find it or not. Every
// BATCH rounds a worker waits for two more frames of the loop, so the loop is known to drain effects
// while the workers are still calling. Then the engine is ended while the workers still call, CYCLES
// times over: made, run while every worker calls, ended in the middle of their calls; what they call
// after the end is dropped with a log line. Prints one line per failed check and exits with 1 if any
// failed.
public final class ThreadStorm {
    private static final int BATCH = 100;
    private static final int EARLY = 50;
    private static final int CYCLES = 25;
    // Rounds each worker makes with the engine up, and again after it has ended, in every cycle.
    private static final int PER_CYCLE = 20;
    private static final List<String> failures = new ArrayList<>();

    // Frames completed by the loop, for the workers' handshake.
    private static final Object frameLock = new Object();
    private static long frames = 0;

    private ThreadStorm() {}

    private static synchronized void check(boolean ok, String what) {
        if (!ok) {
            failures.add(what);
            System.out.println("FAILED: " + what);
        }
    }

    static float ratio(int worker, int round) {
        return 0.5f + worker * 0.05f + round * 0.00004f;
    }

    private static void waitForFrames(long target) throws InterruptedException {
        synchronized (frameLock) {
            while (frames < target) frameLock.wait();
        }
    }

    private static long framesNow() {
        synchronized (frameLock) {
            return frames;
        }
    }

    private static void worker(int t, int rounds, CountDownLatch early) {
        QVXActivity ads = new QVXActivity();
        try {
            for (int i = 0; i < rounds; ++i) {
                for (int k = 0; k < 4; ++k) {
                    switch ((t + k) % 4) {
                        case 0 -> ads.scaleUpView(ratio(t, i));
                        case 1 -> ads.scaleDownView();
                        case 2 -> ads.GiveRewards();
                        default -> ads.RewardNotAvailable();
                    }
                }
                if (i + 1 == EARLY) early.countDown();
                // Two frames from now, one frame has started after these calls were posted.
                if ((i + 1) % BATCH == 0) waitForFrames(framesNow() + 2);
            }
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    private static volatile boolean calling = true;

    // Calls until told to stop, counting its rounds (scaleUpView, scaleDownView, GiveRewards).
    private static void caller(int t, AtomicLongArray rounds) {
        QVXActivity ads = new QVXActivity();
        for (int i = 0; calling; ++i) {
            ads.scaleUpView(ratio(t, i % 1000));
            ads.scaleDownView();
            ads.GiveRewards();
            rounds.incrementAndGet(t);
            if (i % 16 == 15) Thread.yield();
        }
    }

    private static long[] snapshot(AtomicLongArray rounds) {
        long[] out = new long[rounds.length()];
        for (int t = 0; t < out.length; ++t) out[t] = rounds.get(t);
        return out;
    }

    // Whether every worker has made at least n rounds since `from`.
    private static boolean allAdvanced(AtomicLongArray rounds, long[] from, int n) {
        for (int t = 0; t < from.length; ++t) {
            if (rounds.get(t) < from[t] + n) return false;
        }
        return true;
    }

    // The engine made and ended again and again while every worker calls.
    private static void teardownStorm(int threads) throws InterruptedException {
        AtomicLongArray rounds = new AtomicLongArray(threads);
        Thread[] callers = new Thread[threads];
        for (int t = 0; t < threads; ++t) {
            final int id = t;
            callers[t] = new Thread(() -> caller(id, rounds), "teardown-" + t);
            callers[t].setUncaughtExceptionHandler((th, e) -> check(false, th.getName() + " threw " + e));
            callers[t].start();
        }
        int effects = 0, afterEnd = 0, framesRun = 0;
        for (int c = 0; c < CYCLES; ++c) {
            StormHarness.startEngine();
            long[] made = snapshot(rounds);
            while (!allAdvanced(rounds, made, PER_CYCLE)) {
                StormHarness.tick(1);
                ++framesRun;
            }
            StormHarness.tick(1);
            effects += StormHarness.writeCount();
            check(StormHarness.offLoopWrites() == 0 && StormHarness.offLoopCalls() == 0,
                    "cycle " + c + ": work off the loop thread");
            check(StormHarness.unreadableWrites() == 0, "cycle " + c + ": unreadable settings writes");
            // Ended while every worker is in the middle of its calls.
            StormHarness.stopEngine();
            final int droppedAtEnd = StormHarness.droppedCalls();
            long[] ended = snapshot(rounds);
            while (!allAdvanced(rounds, ended, PER_CYCLE)) Thread.yield();
            final int dropped = StormHarness.droppedCalls() - droppedAtEnd;
            afterEnd += dropped;
            // The round under way at the end may have posted its first calls; every later one is dropped.
            check(dropped >= 2 * threads * (PER_CYCLE - 1),
                    "cycle " + c + ": " + dropped + " scale calls dropped after the end, want at least "
                            + 2 * threads * (PER_CYCLE - 1));
        }
        calling = false;
        for (Thread t : callers) t.join();
        check(effects > 0, "no call took effect while the engine was up");
        System.out.println("teardown: " + CYCLES + " engines ended while " + threads + " threads called, "
                + effects + " writes while up, " + afterEnd + " calls dropped after the ends, " + framesRun + " frames");
    }

    private static boolean anyAlive(Thread[] workers) {
        for (Thread w : workers) {
            if (w.isAlive()) return true;
        }
        return false;
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary(args[0]);
        final int threads = args.length > 1 ? Integer.parseInt(args[1]) : 8;
        final int rounds = args.length > 2 ? Integer.parseInt(args[2]) : 1000;

        Map<Float, int[]> byRatio = new HashMap<>();
        for (int t = 0; t < threads; ++t) {
            for (int i = 0; i < rounds; ++i) byRatio.put(ratio(t, i), new int[] {t, i});
        }
        check(byRatio.size() == threads * rounds, "the scaleUpView ratios are not all distinct");

        check(StormHarness.onJvm(), "the bridge's JNI_OnLoad did not run");
        StormHarness.captureLog();
        Thread[] workers = new Thread[threads];
        CountDownLatch early = new CountDownLatch(threads);
        for (int t = 0; t < threads; ++t) {
            final int id = t;
            workers[t] = new Thread(() -> worker(id, rounds, early), "storm-" + t);
            workers[t].setUncaughtExceptionHandler((th, e) -> {
                check(false, th.getName() + " threw " + e);
                early.countDown();
            });
        }
        for (Thread w : workers) w.start();
        // The workers' first rounds find no engine; then it is made while they go on calling.
        early.await();
        StormHarness.startEngine();

        // The game loop, until every worker is done.
        int writesWhileCalling = 0;
        while (anyAlive(workers)) {
            StormHarness.tick(1);
            synchronized (frameLock) {
                ++frames;
                frameLock.notifyAll();
            }
            if (anyAlive(workers)) writesWhileCalling = StormHarness.writeCount();
        }
        for (Thread w : workers) w.join();
        // The last effects, then long enough for the last scale action (0.5 s) to end.
        StormHarness.tick(60);

        final int scaleCalls = 2 * threads * rounds;
        final int dropped = StormHarness.droppedCalls();
        final int reached = scaleCalls - dropped;
        check(dropped >= 2 * threads * EARLY && dropped <= 2 * threads * BATCH,
                dropped + " scale calls dropped for want of an engine, want " + 2 * threads * EARLY + ".."
                        + 2 * threads * BATCH);
        check(StormHarness.pending() == 0, "queue empty at the end, pending " + StormHarness.pending());
        check(StormHarness.offLoopWrites() == 0,
                StormHarness.offLoopWrites() + " settings writes happened off the loop thread");
        check(StormHarness.offLoopCalls() == 0,
                StormHarness.offLoopCalls() + " harness calls came from off the loop thread");
        check(StormHarness.unreadableWrites() == 0, StormHarness.unreadableWrites() + " settings writes unreadable");
        check(StormHarness.flushCount() == 2 * reached,
                "flushes " + StormHarness.flushCount() + ", want 2 x " + reached + " scale calls that found the engine");
        check(StormHarness.writeCount() == StormHarness.flushCount(),
                "writes " + StormHarness.writeCount() + " for " + StormHarness.flushCount() + " flushes");
        check(writesWhileCalling > 0, "the loop ran no effect while the workers were calling");

        // Each effect is two consecutive writes: scaleUpView(r) writes the ratio, then the loaded
        // flag; scaleDownView the cleared flag, then ratio 1. Nothing else may sit between them.
        float[] ratios = StormHarness.writtenRatios();
        int[] loaded = StormHarness.writtenLoaded();
        int[] firstRound = new int[threads];
        int[] nextRound = new int[threads];
        Arrays.fill(firstRound, -1);
        int ups = 0, downs = 0, bad = 0;
        float lastEffect = -1f;
        for (int k = 0; k + 1 < ratios.length; k += 2) {
            int[] who = byRatio.get(ratios[k]);
            if (who != null && ratios[k + 1] == ratios[k] && loaded[k + 1] == 1) {
                ++ups;
                lastEffect = ratios[k];
                // One worker's calls take effect in the order it made them, none lost or repeated
                // once one found the engine.
                if (firstRound[who[0]] < 0) {
                    firstRound[who[0]] = who[1];
                    nextRound[who[0]] = who[1];
                }
                if (who[1] != nextRound[who[0]]++) {
                    if (bad++ < 5) {
                        check(false, "worker " + who[0] + " round " + who[1] + " took effect in place of round "
                                + (nextRound[who[0]] - 1));
                    }
                }
            } else if (loaded[k] == 0 && loaded[k + 1] == 0 && ratios[k + 1] == 1f) {
                ++downs;
                lastEffect = 1f;
            } else if (bad++ < 5) {
                check(false, "writes " + k + "," + (k + 1) + " are no effect: ratio " + ratios[k] + "/" + ratios[k + 1]
                        + " loaded " + loaded[k] + "/" + loaded[k + 1]);
            }
        }
        check(bad == 0, bad + " write pairs out of place");
        check(ups + downs == reached,
                "effects: " + ups + " scale-ups and " + downs + " scale-downs for " + reached + " scale calls");
        for (int t = 0; t < threads; ++t) {
            check(firstRound[t] >= EARLY && firstRound[t] <= BATCH && nextRound[t] == rounds,
                    "worker " + t + ": rounds " + firstRound[t] + ".." + (nextRound[t] - 1) + " took effect, want from "
                            + EARLY + ".." + BATCH + " to " + (rounds - 1));
        }
        for (String line : StormHarness.takeOtherLog()) check(false, "unexpected log line: " + line);
        // The scene ends where the last effect sent it.
        check(lastEffect > 0 && Math.abs(StormHarness.sceneScaleY() - lastEffect) < 1e-6f,
                "scene scale y " + StormHarness.sceneScaleY() + ", last effect " + lastEffect);
        check(Math.abs(StormHarness.sceneScaleX() - 1f) < 1e-6f, "scene scale x " + StormHarness.sceneScaleX());
        System.out.println("storm: " + threads + " threads x " + rounds + " rounds, " + (4 * threads * rounds)
                + " calls, " + dropped + " dropped before the engine, " + ratios.length + " writes, " + frames + " frames, " + writesWhileCalling
                + " writes while the workers were calling");

        // With the engine gone, calls from other threads only log.
        StormHarness.stopEngine();
        Thread late = new Thread(() -> {
            QVXActivity ads = new QVXActivity();
            ads.scaleUpView(0.75f);
            ads.scaleDownView();
        }, "storm-late");
        late.setUncaughtExceptionHandler((th, e) -> check(false, th.getName() + " threw " + e));
        late.start();
        late.join();
        check(StormHarness.droppedCalls() == dropped + 2, "the two calls after the engine was gone were not logged");

        teardownStorm(threads);
        for (String line : StormHarness.takeOtherLog()) check(false, "unexpected log line: " + line);

        if (failures.isEmpty()) {
            System.out.println("all checks passed");
            return;
        }
        System.out.println(failures.size() + " checks FAILED");
        System.exit(1);
    }
}
