// A damaged copy in the service worker's cache: each of the program and the two packages the start and
// the play screen need, cut short, replaced by other bytes of the same size, or replaced by an HTML
// page. The worker finds it does not match the build's size and digest, fetches the file again, and
// the game starts and plays; the cache then holds a good copy. When the network has no good copy
// either, the page says so instead of waiting. And the release page keeps the answers out of the
// console.
//
//   web/build.sh && HOWZAT_WEB_URL=<served build/web> node --test tests/web/heal.test.mjs   (web/test.sh runs it)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { TEST_OUTPUT, WEB_BUILD, answer, chromiumForTests, phonePage, serveFolder, startGame, workerBuild } from './howzat_page.mjs';

const WAIT = 120000;

const chrome = chromiumForTests(TEST_OUTPUT);

const FILES = ['howzat.wasm', 'howzat-first.data', 'howzat-game.data'];
const DAMAGES = ['cut short', 'other bytes of the same size', 'an HTML page'];

// Runs in the page: puts a damaged copy of the file into the build's cache, in place of the good one.
function damageInCache({ cacheName, file, how }) {
  return (async () => {
    const cache = await caches.open(cacheName);
    const hit = await cache.match(file);
    if (!hit) throw new Error(`${file} is not in the cache`);
    const bytes = new Uint8Array(await hit.arrayBuffer());
    let body;
    let headers = hit.headers;
    if (how === 'cut short') {
      body = bytes.slice(0, bytes.length >> 1);
    } else if (how === 'other bytes of the same size') {
      body = bytes.map((b, i) => (i >= bytes.length >> 2 ? b ^ 0x5a : b));
    } else {
      body = '<!doctype html><html><head><title>Not here</title></head><body>Moved</body></html>';
      headers = { 'Content-Type': 'text/html; charset=utf-8' };
    }
    await cache.put(file, new Response(body, { headers }));
  })();
}

// Runs in the page: the cached copy's size and SHA-256, or null if there is none.
function cachedCopy({ cacheName, file }) {
  return (async () => {
    const hit = await (await caches.open(cacheName)).match(file);
    if (!hit) return null;
    const bytes = await hit.arrayBuffer();
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    return [bytes.byteLength, Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('')];
  })();
}

async function installed(page, game, url) {
  await game.open(url);
  await game.waitFor(() => navigator.serviceWorker.controller !== null, null, 'the service worker');
}

test('a damaged file in the cache is fetched again, and the game starts and plays', async (t) => {
  const build = workerBuild(WEB_BUILD);
  const cacheName = `howzat-${build.version}`;
  const { page, game } = await phonePage(chrome, t);
  const consoleLines = [];
  page.on('console', (m) => consoleLines.push(m.text()));
  await installed(page, game, process.env.HOWZAT_WEB_URL);
  for (const file of FILES) {
    for (const how of DAMAGES) {
      await t.test(`${file}: ${how}`, async () => {
        await page.evaluate(damageInCache, { cacheName, file, how });
        assert.notDeepEqual(await page.evaluate(cachedCopy, { cacheName, file }), build.table[file]);
        await page.reload();
        await page.waitForFunction(() => window.howzatReady === true, null, { timeout: WAIT, polling: 100 });
        await game.cmd('timescale 16');
        const drawnAt = await startGame(game);
        const after = await answer(game, drawnAt, await game.rightAnswer());
        await game.waitLog('Right Answer', after);
        assert.deepEqual(await page.evaluate(cachedCopy, { cacheName, file }), build.table[file],
                         'the cache holds a good copy again');
        assert.deepEqual(game.errors, []);
      });
    }
  }
  // Each start drew a question and the protocol's log said its answer (startGame waits for that line);
  // the console, where a player may look, never did.
  assert.ok(consoleLines.some((l) => l.startsWith('[howzat] ')), 'the game does write to the console');
  assert.deepEqual(consoleLines.filter((l) => /Generate Right Answer|^\[howzat\] \d+=? /.test(l)), []);
});

test('with no good copy in the cache nor on the network the page says so', async (t) => {
  const site = path.join(TEST_OUTPUT, 'heal-site');
  fs.rmSync(site, { recursive: true, force: true });
  fs.cpSync(WEB_BUILD, site, { recursive: true });
  const build = workerBuild(site);
  const cacheName = `howzat-${build.version}`;
  const url = await serveFolder(t, site);
  const { page, game } = await phonePage(chrome, t);
  await installed(page, game, url);
  const cases = [
    { file: 'howzat-game.data', says: 'Howzat could not get a good copy of howzat-game.data: reload to try again' },
    { file: 'howzat-first.data', says: 'Howzat could not load (howzat-first.data: HTTP 502): reload to try again' },
    { file: 'howzat.wasm', says: 'Howzat stopped: the program did not load' },
  ];
  for (const { file, says } of cases) {
    await t.test(file, async () => {
      const good = fs.readFileSync(path.join(site, file));
      fs.writeFileSync(path.join(site, file), good.subarray(0, good.length >> 1));
      await page.evaluate(damageInCache, { cacheName, file, how: 'cut short' });
      await page.reload();
      await page.waitForFunction(
        (text) => document.getElementById('status').textContent.startsWith(text) &&
                  getComputedStyle(document.getElementById('loading')).display !== 'none',
        says, { timeout: WAIT, polling: 100 });
      fs.writeFileSync(path.join(site, file), good);
    });
  }
  // The network has good copies again: the next start heals and reaches the menu.
  await page.reload();
  await page.waitForFunction(() => window.howzatReady === true, null, { timeout: WAIT, polling: 100 });
  await game.cmd('timescale 16');
  await startGame(game);
});
