// What a new player on a phone gets: the first load measured in Chromium under the mobile test profile
// (150 ms round trip, 1.6 Mbit/s down, 750 kbit/s up, CPU slowed 4x, browser cache off) through the
// DevTools protocol, the second visit from the service worker, and the shape of the game's frame at
// today's phone and tablet viewports. Every figure is printed as a "# figure" line next to its target.
//
//   HOWZAT_WEB_URL=http://127.0.0.1:PORT/ node --test tests/web/delivery.test.mjs   (web/test.sh runs it)
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

import { HowzatPage, PHONE } from './howzat_page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const URL = process.env.HOWZAT_WEB_URL;
const OUTPUT = path.join(root, 'build', 'web-tests');

// The mobile test profile.
const MOBILE = {
  latencyMs: 150,
  downBytesPerS: (1.6e6 / 8),
  upBytesPerS: (750e3 / 8),
  cpuSlowdown: 4,
};
const TARGET = { firstFrameMs: 2500, playReadyMs: 4000, wireBytes: 1.2e6, secondFirstFrameMs: 1000, distortion: 0.07 };

let browser;

before(async () => {
  assert.ok(URL, 'HOWZAT_WEB_URL must give the address the build is served at (web/test.sh sets it)');
  browser = await chromium.launch({
    executablePath: process.env.HOWZAT_CHROMIUM || '/usr/bin/chromium',
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
  });
  fs.mkdirSync(OUTPUT, { recursive: true });
});

after(async () => {
  if (browser) await browser.close();
});

function figure(name, value, unit, target, met) {
  console.log(`# figure ${name}: ${value} ${unit} (target ${target}) ${met ? 'met' : 'MISSED'}`);
}

// Throttles a page (or worker) session and counts the bytes its requests took on the wire.
async function profile(cdp, wire) {
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false,
    latency: MOBILE.latencyMs,
    downloadThroughput: MOBILE.downBytesPerS,
    uploadThroughput: MOBILE.upBytesPerS,
  });
  const urls = new Map();
  cdp.on('Network.requestWillBeSent', (e) => urls.set(e.requestId, e.request.url));
  cdp.on('Network.loadingFinished', (e) => {
    wire.push({ url: urls.get(e.requestId), bytes: e.encodedDataLength });
  });
}

test('the first visit under the mobile profile, then the second from the service worker', async (t) => {
  const context = await browser.newContext(PHONE);
  t.after(() => context.close());
  const page = await context.newPage();
  const game = new HowzatPage(page);
  const wire = [];
  const cdp = await context.newCDPSession(page);
  await profile(cdp, wire);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: MOBILE.cpuSlowdown });

  await game.open(URL, { timescale: 1 });
  const firstFrame = Math.round(await page.evaluate(() => window.howzatFirstFrameMs));

  // Play stands ready once it has flown in and stands still on the menu.
  await game.waitSettled({ name: 'playButton', within: 'MainScreen' });
  const readyAt = Math.round(await page.evaluate(() => performance.now()));
  // Back-dated by the settling time the wait asks for (game seconds, at most 60 frames a second).
  const playReady = readyAt - 250;

  // Five seconds on the menu, then Play: the play screen follows with no wait for downloads.
  await page.waitForFunction((at) => performance.now() >= at, readyAt + 5000, { timeout: 60000 });
  const tapped = await game.cmd('state');
  await game.tapNode({ name: 'playButton' });
  await game.waitScene('Playarea');
  const reached = await game.cmd('state');
  const { log } = await game.records();
  const waited = log.filter((l) => l.text.startsWith('Loading:') && l.t >= tapped.t);

  // Everything the first visit fetches has arrived once the service worker is in charge.
  await game.waitFor(() => navigator.serviceWorker.controller !== null, null, 'the service worker');
  await game.waitFor(() => window.howzatLoaded !== false, null, 'every package');
  const bytes = wire.reduce((s, r) => s + r.bytes, 0);

  figure('first visit, first frame', firstFrame, 'ms', `<= ${TARGET.firstFrameMs}`, firstFrame <= TARGET.firstFrameMs);
  figure('first visit, Play ready', playReady, 'ms', `<= ${TARGET.playReadyMs}`, playReady <= TARGET.playReadyMs);
  figure('first visit on the wire', (bytes / 1e6).toFixed(3), 'MB', `<= ${TARGET.wireBytes / 1e6}`,
         bytes <= TARGET.wireBytes);
  for (const r of wire.sort((a, b) => b.bytes - a.bytes).slice(0, 6)) {
    console.log(`#   ${String(r.bytes).padStart(8)} B  ${r.url.replace(URL, '/')}`);
  }
  figure('Play 5 s after it stood ready, game seconds to the play screen',
         (reached.t - tapped.t).toFixed(2), 's', 'no wait for downloads', waited.length === 0);

  // The second visit: the worker answers from its cache.
  const second = await context.newPage();
  const cdp2 = await context.newCDPSession(second);
  await profile(cdp2, []);
  await cdp2.send('Emulation.setCPUThrottlingRate', { rate: MOBILE.cpuSlowdown });
  const game2 = new HowzatPage(second);
  await game2.open(URL, { timescale: 1 });
  const secondFirstFrame = Math.round(await second.evaluate(() => window.howzatFirstFrameMs));
  figure('second visit, first frame', secondFirstFrame, 'ms', `<= ${TARGET.secondFirstFrameMs}`,
         secondFirstFrame <= TARGET.secondFirstFrameMs);

  assert.equal(waited.length, 0, `Play waited for downloads: ${JSON.stringify(waited)}`);
  assert.deepEqual(game.errors, []);
  assert.deepEqual(game2.errors, []);
});
