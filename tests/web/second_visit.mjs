// The second visit's first frame, alone and many times, alternating between served builds: each run
// is a fresh browser context whose first visit (under the mobile profile, as the delivery test's)
// installs the service worker; the first page is then closed and a second one, CPU 4x, is timed.
// Prints each run's figure and, per build, the median and the range.
//
//   node tests/web/second_visit.mjs [--runs N] [--first-only] [--trace DIR] [--visit N] URL [URL...]
//     --first-only  times the first visit instead (the same profile, cache off)
//     --trace DIR   writes a DevTools trace of each timed visit to DIR/<build>-<run>.json
//     --visit N     times the Nth visit (2 unless given); the ones between stay 8 s on the menu
//   A URL given as cdp:URL is waited for through the DevTools protocol alone, one given as ev:URL by
//   Playwright's evaluate of a listener for the page's event, either not by Playwright's
//   waitForFunction, whose script (put into the page at its first call) is main-thread work too.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

import { MOBILE, PHONE, gameUp, mobileNetwork } from './howzat_page.mjs';

const args = process.argv.slice(2);
let runs = 5, firstOnly = false, traceDir = null, visit = 2;
const urls = [];
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--runs') runs = Number(args[++i]);
  else if (args[i] === '--first-only') firstOnly = true;
  else if (args[i] === '--trace') traceDir = args[++i];
  else if (args[i] === '--visit') visit = Number(args[++i]);
  else urls.push(args[i]);
}
if (!urls.length) {
  console.error('usage: node tests/web/second_visit.mjs [--runs N] [--first-only] [--trace DIR] [--visit N] URL [URL...]');
  process.exit(2);
}

async function throttle(cdp) {
  await mobileNetwork(cdp);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: MOBILE.cpuSlowdown });
}

const CATEGORIES = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8', 'v8.wasm',
                    'disabled-by-default-v8.wasm.detailed', 'toplevel', 'blink', 'loading',
                    'ServiceWorker', 'disabled-by-default-devtools.timeline.frame', 'gpu', 'disabled-by-default-v8.cpu_profiler'].join(',');

// Opens url in the page, timed; the first frame's time, and the trace if one is asked for.
async function timedVisit(context, url, tracePath) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await throttle(cdp);
  let events = null, done = null;
  if (tracePath) {
    events = [];
    cdp.on('Tracing.dataCollected', (d) => events.push(...d.value));
    done = new Promise((r) => cdp.once('Tracing.tracingComplete', r));
    await cdp.send('Tracing.start', { categories: CATEGORIES, transferMode: 'ReportEvents' });
  }
  if (url.startsWith('cdp:')) {
    await page.goto(url.slice(4));
    await cdp.send('Runtime.evaluate', {
      expression: `(${gameUp})()`,
      awaitPromise: true,
    });
  } else if (url.startsWith('ev:')) {
    await page.goto(url.slice(3));
    await page.evaluate(gameUp);
  } else {
    await page.goto(url);
    await page.waitForFunction(() => window.howzatReady === true, null, { timeout: 120000 });
  }
  const ms = Math.round(await page.evaluate(() => window.howzatFirstFrameMs));
  const timings = await page.evaluate(() => performance.getEntriesByType('resource')
    .map((e) => `${e.name.replace(location.origin + '/', '')} ${Math.round(e.startTime)}-${Math.round(e.responseEnd)}`));
  if (tracePath) {
    await cdp.send('Tracing.end');
    await done;
    fs.writeFileSync(tracePath, JSON.stringify(events));
  }
  return { ms, page, timings };
}

const browser = await chromium.launch({
  executablePath: process.env.HOWZAT_CHROMIUM || '/usr/bin/chromium',
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
});
const results = urls.map(() => []);
for (let run = 0; run < runs; run++) {
  // Alternate the order in each pair, so neither build always goes first.
  const order = urls.map((_, i) => i);
  if (run % 2) order.reverse();
  for (const b of order) {
    const url = urls[b];
    const context = await browser.newContext(PHONE);
    const trace = traceDir ? path.join(traceDir, `${b}-${run}.json`) : null;
    let figure;
    if (firstOnly) {
      const r = await timedVisit(context, url, trace);
      figure = r;
    } else {
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await throttle(cdp);
      await page.goto(url.replace(/^(cdp|ev):/, ''));
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null && window.howzatLoaded === true,
                                 null, { timeout: 120000, polling: 50 });
      await page.close();
      for (let v = 3; v <= visit; v++) {
        const between = await context.newPage();
        await throttle(await context.newCDPSession(between));
        await between.goto(url.replace(/^(cdp|ev):/, ''));
        await between.waitForFunction(() => window.howzatLoaded === true && performance.now() > 8000, null,
                                      { timeout: 120000, polling: 100 });
        await between.close();
      }
      figure = await timedVisit(context, url, trace);
    }
    results[b].push(figure.ms);
    console.log(`run ${run} build ${b}: ${figure.ms} ms  load ${os.loadavg()[0].toFixed(1)}  ${figure.timings.join(', ')}`);
    await context.close();
  }
}
await browser.close();
for (let b = 0; b < urls.length; b++) {
  const s = [...results[b]].sort((x, y) => x - y);
  const median = s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
  console.log(`build ${b} ${urls[b]}: median ${median} ms, ${s[0]}-${s[s.length - 1]}, ${results[b].join(' ')}`);
}
