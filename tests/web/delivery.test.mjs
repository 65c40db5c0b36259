// What a new player on a phone gets: the first load measured in Chromium under the mobile test profile
// (150 ms round trip, 1.6 Mbit/s down, 750 kbit/s up, CPU slowed 4x, browser cache off) through the
// DevTools protocol, the second visit from the service worker, the codings web/serve.py sends (Brotli
// where the build left a .br, else gzip), and the shape of the game's frame at today's phone and
// tablet viewports. Every figure is printed as a "# figure" line next to its target.
//
//   HOWZAT_WEB_URL=http://127.0.0.1:PORT/ node --test tests/web/delivery.test.mjs   (web/test.sh runs it)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Buffer } from 'node:buffer';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import { HowzatPage, MOBILE, PHONE, WEB_BUILD, chromiumForTests, mobileNetwork, serveFolder } from './howzat_page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const URL = process.env.HOWZAT_WEB_URL;
const OUTPUT = path.join(root, 'build', 'web-tests');

// Play's target counts from the first frame: the game's own timeline from it to Play at rest is 3.5 s
// (the splash's second, Play's 1.5 s wait and 1 s fly-in), so Play may come no later than that.
const TARGET = { firstFrameMs: 2000, playAfterFirstFrameMs: 3500, wireBytes: 1.0e6, secondFirstFrameMs: 1000,
                 distortion: 0.07 };

const chrome = chromiumForTests(OUTPUT);

function figure(name, value, unit, target, met) {
  console.log(`# figure ${name}: ${value} ${unit} (target ${target}) ${met ? 'met' : 'MISSED'}`);
}

// Throttles a page (or worker) session and counts the bytes its requests took on the wire.
async function profile(cdp, wire) {
  await mobileNetwork(cdp);
  const urls = new Map();
  let start = null;
  cdp.on('Network.requestWillBeSent', (e) => {
    if (start === null) start = e.timestamp;
    urls.set(e.requestId, { url: e.request.url, at: e.timestamp });
  });
  cdp.on('Network.loadingFinished', (e) => {
    const r = urls.get(e.requestId);
    wire.push({ url: r.url, bytes: e.encodedDataLength, from: Math.round((r.at - start) * 1000),
                to: Math.round((e.timestamp - start) * 1000) });
  });
}

test('the first visit under the mobile profile, then the second from the service worker', async (t) => {
  const context = await chrome.browser.newContext(PHONE);
  t.after(() => context.close());
  const page = await context.newPage();
  const game = new HowzatPage(page);
  const pageLines = [];
  page.on('console', (m) => pageLines.push(m.text()));
  const wire = [];
  const cdp = await context.newCDPSession(page);
  await profile(cdp, wire);
  // The service worker's own downloads (its install fetches what the page did not put in its cache).
  const workerFetches = [];
  context.on('requestfinished', (r) => {
    if (r.serviceWorker()) {
      workerFetches.push(r.sizes().then((z) => ({ url: r.url(), bytes: z.responseBodySize + z.responseHeadersSize,
                                                 status: 0, from: -1, to: -1 })));
    }
  });
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: MOBILE.cpuSlowdown });

  await game.open(URL, { timescale: 1, quiet: true });
  const firstFrame = Math.round(await page.evaluate(() => window.howzatFirstFrameMs));

  // Play stands ready once it has flown in and stands still on the menu: the page's time of the frame
  // that first drew it where it stays, looked for in every animation frame.
  const still = await game.waitStill({ name: 'playButton', within: 'MainScreen' }, 'raf');
  const readyAt = Math.round(await page.evaluate(() => performance.now()));
  const readyGameTime = still.t;
  const playReady = Math.round(still.since);

  // Five seconds on the menu, then Play: the play screen follows with no wait for downloads.
  await page.waitForFunction((at) => performance.now() >= at, readyAt + 5000, { timeout: 60000 });
  const tapped = await game.cmd('state');
  await game.tapNode({ name: 'playButton' });
  await game.waitScene('Playarea');
  const reached = await game.cmd('state');
  const { log } = await game.records();
  const waited = log.filter((l) => l.text.startsWith('Loading:') && l.t >= tapped.t);
  // Every file was in before anything asked for it: none was missing, so none is drawn empty.
  const missing = log.map((l) => l.text).concat(pageLines).filter((l) => /Could not load|Audio: cannot read/.test(l));

  // Everything the first visit fetches has arrived once the service worker is in charge.
  await game.waitFor(() => navigator.serviceWorker.controller !== null, null, 'the service worker');
  await game.waitFor(() => window.howzatLoaded === true, null, 'every package');
  for (const w of await Promise.all(workerFetches)) wire.push({ ...w, url: `${w.url} (service worker)` });
  const bytes = wire.reduce((s, r) => s + r.bytes, 0);

  figure('first visit, first frame', firstFrame, 'ms', `<= ${TARGET.firstFrameMs}`, firstFrame <= TARGET.firstFrameMs);
  figure('first visit, Play ready after the first frame', playReady - firstFrame, 'ms',
         `<= ${TARGET.playAfterFirstFrameMs}`, playReady - firstFrame <= TARGET.playAfterFirstFrameMs);
  console.log(`#   Play ready ${playReady} ms after navigation`);
  // The game's own time from its first frame to Play standing still (the splash's second, the fly-in),
  // against the page's: game time stands still on frames longer than one interval.
  console.log(`#   game time to Play ready ${readyGameTime.toFixed(2)} s in ${((playReady - firstFrame) / 1000).toFixed(2)} s after the first frame`);
  figure('first visit on the wire', (bytes / 1e6).toFixed(3), 'MB', `<= ${TARGET.wireBytes / 1e6}`,
         bytes <= TARGET.wireBytes);
  for (const r of wire.sort((a, b) => b.bytes - a.bytes).slice(0, 8)) {
    console.log(`#   ${String(r.bytes).padStart(8)} B  ${String(r.from).padStart(5)} to ${String(r.to).padStart(5)} ms  ${r.url.replace(URL, '/')}`);
  }
  // What the first frame waited for: the network (its files' last byte), then the slowed CPU.
  const needed = wire.filter((r) => /\/(howzat\.js|howzat\.wasm|howzat-first\.data)$/.test(r.url));
  const lastByte = Math.max(...needed.map((r) => r.to));
  console.log(`#   the first frame's files: ${(needed.reduce((s, r) => s + r.bytes, 0) / 1e3).toFixed(0)} kB, in by ${lastByte} ms; ` +
              `the frame ${firstFrame - lastByte} ms after`);
  // The program first: the splash's package is asked for once most of it is in.
  const program = needed.find((r) => r.url.endsWith('/howzat.wasm'));
  const splash = needed.find((r) => r.url.endsWith('/howzat-first.data'));
  console.log(`#   the program asked for at ${program.from} ms, in by ${program.to}; the splash's package asked for at ` +
              `${splash.from} ms, in by ${splash.to}`);
  assert.ok(splash.from > program.from && splash.to > program.to, 'the program comes before the splash\'s package');
  figure('Play 5 s after it stood ready, game seconds to the play screen',
         (reached.t - tapped.t).toFixed(2), 's', 'no wait for downloads', waited.length === 0);

  // The second visit, the first page closed: the worker answers from its cache.
  assert.deepEqual(game.errors, []);
  await page.close();
  const second = await context.newPage();
  const cdp2 = await context.newCDPSession(second);
  await profile(cdp2, []);
  await cdp2.send('Emulation.setCPUThrottlingRate', { rate: MOBILE.cpuSlowdown });
  const game2 = new HowzatPage(second);
  await game2.open(URL, { timescale: 1, quiet: true });
  const secondFrameAt = await second.evaluate(() => window.howzatFirstFrameMs);
  const secondFirstFrame = Math.round(secondFrameAt);
  figure('second visit, first frame', secondFirstFrame, 'ms', `<= ${TARGET.secondFirstFrameMs}`,
         secondFirstFrame <= TARGET.secondFirstFrameMs);
  await game2.waitFor(() => window.howzatLoaded === true, null, 'every package on the second visit');
  const timings = await second.evaluate(() => performance.getEntriesByType('resource').concat(performance.getEntriesByType('navigation'))
    .map((e) => ({ name: e.name.replace(location.origin, ''), start: e.startTime, end: Math.round(e.responseEnd) })));
  console.log(`#   second visit, answered by: ${timings.map((e) => `${e.name} ${e.end} ms`).join(', ')}`);
  // From the cache the start has the main thread to itself: the menu's and the game's packages are
  // asked for once the first frame is drawn.
  const early = timings.filter((e) => /howzat-(menu|game)\.data$/.test(e.name) && e.start < secondFrameAt);
  assert.deepEqual(early.map((e) => e.name), [], 'a later package asked for before the second visit\'s first frame');

  assert.equal(waited.length, 0, `Play waited for downloads: ${JSON.stringify(waited)}`);
  assert.deepEqual(missing, [], 'a file asked for before it had arrived');
  assert.deepEqual(game2.errors, []);
});

// One GET with the given request headers: the status, the answer's headers and its body as sent.
function get(url, headers, { method = 'GET', agent } = {}) {
  return new Promise((resolve, reject) => {
    const request = http.request(url, { method, headers, agent }, (r) => {
      const chunks = [];
      r.on('data', (c) => chunks.push(c));
      r.on('end', () => resolve({ status: r.statusCode, headers: r.headers, body: Buffer.concat(chunks),
                                  reused: request.reusedSocket }));
    });
    request.on('error', reject).end();
  });
}

function decoded(answer) {
  const coding = answer.headers['content-encoding'];
  if (coding === 'br') return zlib.brotliDecompressSync(answer.body);
  if (coding === 'gzip') return zlib.gunzipSync(answer.body);
  assert.equal(coding, undefined, 'a content coding the test does not know');
  return answer.body;
}

test('each file comes in the smallest coding the browser accepts and decodes to the built file; the page names its preloads', async () => {
  const cases = [
    { accept: 'gzip, deflate, br, zstd', coding: 'br' },
    { accept: 'gzip, deflate', coding: 'gzip' },
    { accept: 'br;q=0, gzip', coding: 'gzip' },
    { accept: 'BR', coding: 'br' },
    { accept: '', coding: undefined },
  ];
  for (const file of ['index.html', 'howzat.js', 'howzat.wasm', 'howzat-first.data', 'sw.js']) {
    const built = fs.readFileSync(path.join(WEB_BUILD, file));
    const tags = new Set();
    for (const { accept, coding } of cases) {
      const r = await get(URL + file, { 'Accept-Encoding': accept });
      assert.equal(r.status, 200, `${file} for "${accept}"`);
      assert.equal(r.headers['content-encoding'], coding, `${file} for "${accept}"`);
      assert.ok(decoded(r).equals(built), `${file} for "${accept}" decodes to the built file`);
      tags.add(r.headers.etag);
      // The same coding again, unchanged: a bodiless 304.
      const again = await get(URL + file, { 'Accept-Encoding': accept, 'If-None-Match': r.headers.etag });
      assert.equal(again.status, 304, `${file} for "${accept}" revalidated`);
      assert.equal(again.body.length, 0);
    }
    assert.equal(tags.size, 3, `${file}: one tag for each of its three forms`);
  }
  // The page's answer names its preloads, so the browser asks for them before it has read the page.
  const page = fs.readFileSync(path.join(WEB_BUILD, 'index.html'), 'utf8');
  const preloads = [...page.matchAll(/<link rel="preload" href="([^"]+)" as="fetch" crossorigin>/g)].map((m) => m[1]);
  assert.deepEqual(preloads.sort(), ['howzat.js', 'howzat.wasm']);
  for (const name of ['', 'index.html']) {
    const r = await get(URL + name, { 'Accept-Encoding': 'br' });
    assert.deepEqual(r.headers.link.split(', ').sort(), preloads.map((f) => `<${f}>; rel=preload; as=fetch; crossorigin`),
                     `the Link header of "/${name}"`);
  }
  assert.equal((await get(`${URL}howzat.js`, {})).headers.link, undefined, 'only a page names preloads');
  // The pictures go as they are: Brotli gains nothing on them.
  const icon = await get(`${URL}icon-192.png`, { 'Accept-Encoding': 'br, gzip' });
  assert.notEqual(icon.headers['content-encoding'], 'br');
});

test('one connection carries the page and its files one after another, as a browser reuses it', async () => {
  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
  const br = { 'Accept-Encoding': 'br' };
  const page = await get(URL, br, { agent });
  const steps = [
    // [what, answer, status, on the connection before it]
    ['the program', await get(`${URL}howzat.wasm`, br, { agent }), 200, true],
    ['a HEAD', await get(`${URL}howzat.js`, br, { agent, method: 'HEAD' }), 200, true],
    ['a revalidation', await get(URL, { ...br, 'If-None-Match': page.headers.etag }, { agent }), 304, true],
    ['a missing file', await get(`${URL}no-such-file`, {}, { agent }), 404, true],
    // A failure ends its connection; the next request opens one and keeps it.
    ['after the failure', await get(`${URL}decode.js`, br, { agent }), 200, false],
    ['the next', await get(`${URL}sw.js`, br, { agent }), 200, true],
  ];
  agent.destroy();
  assert.equal(page.status, 200);
  for (const [what, answer, status, reused] of steps) {
    assert.equal(answer.status, status, what);
    assert.equal(answer.reused, reused, `${what}: on the connection before it`);
  }
  assert.ok(decoded(steps[0][1]).equals(fs.readFileSync(path.join(WEB_BUILD, 'howzat.wasm'))), 'the program whole');
  assert.equal(steps[1][1].body.length, 0, 'a HEAD has no body');
});

test('a .br older than its file is not sent: the file was written again after it', async (t) => {
  const site = path.join(OUTPUT, 'stale-br-site');
  fs.rmSync(site, { recursive: true, force: true });
  fs.mkdirSync(site, { recursive: true });
  fs.writeFileSync(path.join(site, 'index.html'), '<!doctype html><title>old</title>');
  fs.writeFileSync(path.join(site, 'page.js'), 'old();'.repeat(100));
  fs.writeFileSync(path.join(site, 'page.js.br'), zlib.brotliCompressSync(Buffer.from('old();'.repeat(100))));
  const url = await serveFolder(t, site);
  const first = await get(`${url}page.js`, { 'Accept-Encoding': 'br, gzip' });
  assert.equal(first.headers['content-encoding'], 'br');
  assert.equal(decoded(first).toString(), 'old();'.repeat(100));
  // Written again a moment later, as a deploy or a test writes one file in place.
  const later = new Date(Date.now() + 2000);
  fs.writeFileSync(path.join(site, 'page.js'), 'new();'.repeat(100));
  fs.utimesSync(path.join(site, 'page.js'), later, later);
  const second = await get(`${url}page.js`, { 'Accept-Encoding': 'br, gzip' });
  assert.equal(second.headers['content-encoding'], 'gzip');
  assert.equal(decoded(second).toString(), 'new();'.repeat(100));
  assert.notEqual(second.headers.etag, first.headers.etag);
});

// On-screen width over height of a node, over that of its picture: 1 is undistorted.
async function stretch(game, name) {
  const box = await game.waitSettled({ name, within: 'MainScreen' });
  const node = (await game.cmd(`find ${name}`)).nodes[0];
  const rect = await game.page.evaluate(() => {
    const b = document.getElementById('canvas').getBoundingClientRect();
    return { width: b.width, height: b.height };
  });
  const [w, h] = [box[2] * rect.width / 1024, box[3] * rect.height / 768];
  return (w / h) / (node.size[0] / node.size[1]);
}

// The menu's logged touch ends ("Vec2(x,y)") since the last look.
async function touchEnds(game) {
  const { log } = await game.records();
  const seen = game.seenTouchEnds || 0;
  game.seenTouchEnds = log.length;
  return log.slice(seen).filter((l) => l.text.startsWith('Vec2(')).map((l) => l.text);
}

test('round buttons stay round at phone and tablet viewports; the bands take no touch', async (t) => {
  for (const [width, height] of [[844, 390], [915, 412], [1200, 540], [1280, 800], [1024, 768]]) {
    const context = await chrome.browser.newContext({ ...PHONE, viewport: { width, height }, deviceScaleFactor: 1 });
    t.after(() => context.close());
    const page = await context.newPage();
    const game = new HowzatPage(page);
    await game.open(URL);
    const ratio = await stretch(game, 'soundButton');
    figure(`distortion at ${width}x${height}`, `${((ratio - 1) * 100).toFixed(1)}`, '%',
           `within ${Math.round(TARGET.distortion * 100)}`, Math.abs(ratio - 1) <= TARGET.distortion);
    assert.ok(Math.abs(ratio - 1) <= TARGET.distortion, `a round button is ${ratio.toFixed(3)}x wider than tall`);

    const rect = await page.evaluate(() => {
      const b = document.getElementById('canvas').getBoundingClientRect();
      return { left: b.left, top: b.top, width: b.width, height: b.height };
    });
    const aspect = rect.width / rect.height;
    assert.ok(aspect >= 1.6 - 0.01 && aspect <= 16 / 9 + 0.01, `the frame is ${aspect.toFixed(3)}:1`);
    assert.ok(Math.abs(rect.left * 2 + rect.width - width) <= 1 && Math.abs(rect.top * 2 + rect.height - height) <= 1,
              `the frame is centred (${JSON.stringify(rect)})`);

    // A touch in a band reaches nothing; a touch and a click at one point of the frame reach the same
    // design point.
    await touchEnds(game);
    if (rect.left >= 4) await page.touchscreen.tap(rect.left / 2, height / 2);
    if (rect.top >= 4) await page.touchscreen.tap(width / 2, rect.top / 2);
    const p = await game.cssPoint(400, 640);
    await page.touchscreen.tap(p.x, p.y);
    await page.mouse.click(p.x, p.y);
    await game.waitFor(() => window.__hz.run('state').t > 0, null, 'a frame');
    await game.cmd('frames 2');
    const ends = await touchEnds(game);
    assert.equal(ends.length, 2, `one touch end each for the tap and the click in the frame, none for the bands: ${ends}`);
    assert.equal(ends[0], ends[1], 'the click lands where the tap does');
    assert.deepEqual(game.errors, []);
    await context.close();
  }
});
