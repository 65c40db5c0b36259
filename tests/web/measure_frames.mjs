// How smooth the game's busiest stretch is, measured (not a test: web/test.sh does not run it). In
// Debian's Chromium at 844 x 390 and a device pixel ratio of 3, the CPU slowed 4x through the DevTools
// protocol, at the game's own speed: from the touch on Play through the fade to the play screen, the
// question's reveal and a lifeline (the audience poll, or the one named) taken and shown. Every animation frame the page
// asks for is recorded: the work done in it, and, for a frame asked for by the frame before it (the
// game moving, not waking from a sleep), the time since that frame, both as the page's clock saw the
// callback start and by the frames' own timestamps (the display frame each was made for, so a
// display frame missed shows as a gap of two). Prints the percentiles of these, the worst frames and
// the page's long tasks. The script's own waits look at the game through its commands (`state`, `tree`,
// `log`) every 50 ms, inside the stretch measured; each such call is recorded too, and the gaps are
// given again without those a call of the script fell in (the game's work alone, the touches included).
// Inside the stretch the waits look every HOWZAT_POLL_MS ms (50, as the tests' waits do; each look is
// a `state` or a `tree`, a few ms at 4x, about 240 of them a run). At 250 ms a run sends about 64;
// alternated with 50 at load 11-18 that missed as many display frames (20, 20, 24, 43, 22 against
// 19, 26, 19, 44, 15).
//
//   HOWZAT_WEB_URL=http://127.0.0.1:PORT/ [HOWZAT_POLL_MS=250] node tests/web/measure_frames.mjs [RUNS] [poll|phone|fifty]
import fs from 'node:fs';

import { chromium } from 'playwright-core';

import { PHONE, HowzatPage } from './howzat_page.mjs';

const URL = process.env.HOWZAT_WEB_URL;
const RUNS = Number(process.argv[2] || 1);
// The lifeline taken: its icon, and when it has done what it does (the poll and the call open a
// panel; 50:50 takes two answers' texts away and the question goes on).
const LIFELINES = {
  poll: { icon: 1, done: () => window.__hz.run('state').game.lifelineOpen === true },
  phone: { icon: 2, done: () => window.__hz.run('state').game.lifelineOpen === true },
  fifty: { icon: 3, done: () => window.__hz.run('state').game.phase === 'answering' },
};
const LIFELINE = process.argv[3] || 'poll';
if (!LIFELINES[LIFELINE]) throw new Error(`the lifeline is one of ${Object.keys(LIFELINES).join(', ')}`);
if (!URL) throw new Error('HOWZAT_WEB_URL must give the address the build is served at');
const POLL = Number(process.env.HOWZAT_POLL_MS || 50);
if (!(POLL > 0)) throw new Error('HOWZAT_POLL_MS must be a number of milliseconds');

// The waits of the stretch measured, as HowzatPage's but looking every POLL ms.
function waits(page, game) {
  const until = (fn, arg, what) => page.waitForFunction(fn, arg, { timeout: 120000, polling: POLL })
    .then((h) => h.jsonValue())
    .catch((e) => { throw new Error(`waiting for ${what}: ${e.message}`); });
  return {
    until,
    scene: (name) => until((n) => window.__hz.run('state').scene === n, name, `scene ${name}`),
    time: (t) => until((at) => window.__hz.run('state').t >= at, t, `game time ${t}`),
    log: (prefix) => until((p) => {
      window.__hz.drain();
      return window.__hz.log.find((l) => l.text.startsWith(p)) || false;
    }, prefix, `log line "${prefix}"`),
    async tap(target) {
      const [x, y, w, h] = (await game.waitStill(target, POLL)).box;
      const p = await game.cssPoint(x + w / 2, y + h / 2);
      await page.touchscreen.tap(p.x, p.y);
    },
  };
}

// Runs in the page: records each animation frame's start, its work and whether the frame before asked
// for it; and the page's long tasks.
function recordFrames() {
  window.__frames = [];
  window.__longTasks = [];
  window.__calls = [];
  window.__recording = false;
  let inFrame = false;
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => {
    const chained = inFrame;
    return request((stamp) => {
      const start = performance.now();
      inFrame = true;
      try {
        callback(stamp);
      } finally {
        inFrame = false;
        if (window.__recording) window.__frames.push({ start, stamp, work: performance.now() - start, chained });
      }
    });
  };
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) {
      if (window.__recording) window.__longTasks.push([Math.round(e.startTime), Math.round(e.duration)]);
    }
  }).observe({ type: 'longtask', buffered: false });
}

function percentile(values, p) {
  if (!values.length) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

const f1 = (x) => x.toFixed(1);
const browser = await chromium.launch({
  executablePath: process.env.HOWZAT_CHROMIUM || '/usr/bin/chromium',
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
});
try {
  for (let run = 1; run <= RUNS; ++run) {
    const context = await browser.newContext(PHONE);
    const page = await context.newPage();
    await page.addInitScript(recordFrames);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    const game = new HowzatPage(page);
    await game.open(URL, { timescale: 1 });
    await game.waitScene('MainScreen');
    await game.waitSettled({ name: 'playButton' });
    const load = fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
    await page.evaluate(() => {
      // Every command the script's waits send while recording: when it began and ended.
      const hz = window.__hz, run = hz.run;
      hz.run = (line) => {
        const start = performance.now();
        try {
          return run(line);
        } finally {
          if (window.__recording) window.__calls.push([start, performance.now()]);
        }
      };
      window.__recording = true;
    });
    const wait = waits(page, game);
    await wait.tap({ name: 'playButton' });
    await wait.scene('Playarea');
    const drawnAt = (await wait.log('Generate Right Answer::')).t;
    await wait.time(drawnAt + 8);
    await wait.until(() => window.__hz.run('state').game.phase === 'answering', null, 'the answers');
    await wait.tap({ name: `lifelineIcons[${LIFELINES[LIFELINE].icon}]` });
    await wait.until(() => window.__hz.run('state').game.phase === 'popup', null, 'the lifeline popup');
    await wait.tap({ name: 'yesButton' });
    await wait.until(LIFELINES[LIFELINE].done, null, `the lifeline (${LIFELINE})`);
    const openAt = (await game.cmd('state')).t;
    await wait.time(openAt + 3);
    const { frames, longTasks, calls } = await page.evaluate(() => {
      window.__recording = false;
      return { frames: window.__frames, longTasks: window.__longTasks, calls: window.__calls };
    });
    const work = frames.map((f) => f.work);
    const gaps = [], stamped = [], apart = [], apartStamped = [];
    for (let i = 1; i < frames.length; ++i) {
      if (!frames[i].chained) continue;
      const from = frames[i - 1].start, to = frames[i].start;
      gaps.push(to - from);
      stamped.push(frames[i].stamp - frames[i - 1].stamp);
      // Apart from the script: no command of its waits ran between the two frames' starts.
      if (calls.some(([s, e]) => s < to && e > from)) continue;
      apart.push(to - from);
      apartStamped.push(frames[i].stamp - frames[i - 1].stamp);
    }
    const worst = frames.map((f, i) => ({ i, ...f })).sort((a, b) => b.work - a.work).slice(0, 5);
    console.log(`run ${run} (${LIFELINE}): CPU slowed 4x, ${PHONE.viewport.width} x ${PHONE.viewport.height} @${PHONE.deviceScaleFactor}, ` +
                `load average ${load}, the script looking every ${POLL} ms: ${frames.length} frames, ${gaps.length} following one another`);
    console.log(`  frame to frame: median ${f1(percentile(gaps, 50))} ms, 99th percentile ${f1(percentile(gaps, 99))} ms, ` +
                `worst ${f1(Math.max(...gaps))} ms; over 17 ms: ${gaps.filter((g) => g > 17).length}, ` +
                `over 25 ms: ${gaps.filter((g) => g > 25).length}`);
    console.log(`  by the frames' timestamps: 99th percentile ${f1(percentile(stamped, 99))} ms, ` +
                `worst ${f1(Math.max(...stamped))} ms; over 17 ms: ${stamped.filter((g) => g > 17).length}`);
    const callMs = calls.reduce((sum, [s, e]) => sum + (e - s), 0);
    console.log(`  apart from the script's ${calls.length} commands (${f1(callMs)} ms): ${apart.length} gaps, ` +
                `99th percentile ${f1(percentile(apart, 99))} ms, over 17 ms: ${apart.filter((g) => g > 17).length}; ` +
                `by the timestamps ${f1(percentile(apartStamped, 99))} ms, ` +
                `over 17 ms: ${apartStamped.filter((g) => g > 17).length}`);
    console.log(`  work in a frame: median ${f1(percentile(work, 50))} ms, 99th percentile ${f1(percentile(work, 99))} ms, ` +
                `worst ${worst.map((w) => `${f1(w.work)} ms (frame ${w.i})`).join(', ')}`);
    console.log(`  long tasks (start ms, duration ms): ${JSON.stringify(longTasks)}`);
    if (game.errors.length) console.log(`  page errors: ${game.errors.join('; ')}`);
    await context.close();
  }
} finally {
  await browser.close();
}
