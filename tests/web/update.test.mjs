// A new build served where the old one was, as a player who comes back finds it: the old build's
// worker answers the start, the browser finds the new worker, which caches the whole new build,
// deletes the old cache and takes the page over; the untouched page starts again as the new build,
// which then plays with the network cut. The builds are two copies of build/web served by
// web/serve.py, the second with a new version in its worker and page, as web/build.sh gives a changed
// build.
//
//   web/build.sh && HOWZAT_WEB_URL=unused node --test tests/web/update.test.mjs   (web/test.sh runs it)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Buffer } from 'node:buffer';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

import { TEST_OUTPUT, WEB_BUILD, answer, chromiumForTests, phonePage, serveFolder, startGame, workerBuild } from './howzat_page.mjs';

const WAIT = 120000;

const chrome = chromiumForTests(TEST_OUTPUT);

// The page's caches, and for the build's own (opened only if it is there: opening makes one), the files
// of its list it lacks and its copy of the page.
function cacheState(page, { version, files }) {
  return page.evaluate(async ({ version, files }) => {
    const names = (await caches.keys()).sort();
    if (!names.includes(`howzat-${version}`)) return { names, lacking: files, page: '' };
    const cache = await caches.open(`howzat-${version}`);
    const lacking = [];
    for (const f of files) if (!(await cache.match(f))) lacking.push(f);
    const front = await cache.match('./');
    return { names, lacking, page: front ? await front.text() : '' };
  }, { version, files });
}

test('a new build replaces the old one: its cache, the running page, offline play', async (t) => {
  const site = path.join(TEST_OUTPUT, 'update-site');
  fs.rmSync(site, { recursive: true, force: true });
  fs.cpSync(WEB_BUILD, site, { recursive: true });
  const old = workerBuild(site);
  const url = await serveFolder(t, site);

  const { context, page, game } = await phonePage(chrome, t);
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));

  // The first visit: the worker controls the page once it has cached every file.
  await game.open(url);
  assert.equal(await page.evaluate(() => window.howzatVersion), old.version);
  await game.waitFor(() => navigator.serviceWorker.controller !== null, null, 'the service worker');
  const first = await cacheState(page, old);
  assert.deepEqual(first.names, [`howzat-${old.version}`]);
  assert.deepEqual(first.lacking, [], 'every file in the first build\'s cache');

  // The new build: a new version in the worker and the page, written in place as a deploy does.
  const next = { version: old.version === 'feedc0defeedc0de' ? 'c0defeedc0defeed' : 'feedc0defeedc0de', files: old.files };
  // The page changes, so the worker's size and digest of it do too.
  const pageText = fs.readFileSync(path.join(site, 'index.html'), 'utf8').replaceAll(old.version, next.version);
  const pageEntry = JSON.stringify([Buffer.byteLength(pageText), createHash('sha256').update(pageText).digest('hex')]);
  const workerText = fs.readFileSync(path.join(site, 'sw.js'), 'utf8').replaceAll(old.version, next.version)
    .replace(/"\.\/":\[[^\]]*\]/, `"./":${pageEntry}`).replace(/"index\.html":\[[^\]]*\]/, `"index.html":${pageEntry}`);
  for (const [f, text] of [['sw.js', workerText], ['index.html', pageText]]) {
    const file = path.join(site, f);
    fs.writeFileSync(`${file}.new`, text);
    fs.renameSync(`${file}.new`, file);
  }
  const written = workerBuild(site);
  assert.deepEqual({ version: written.version, files: written.files }, next);

  // The return: the old worker answers, the new one takes over and the page starts again as the new
  // build, untouched; the new build's cache holds every file and the old cache is gone.
  await page.reload();
  await page.waitForFunction((v) => window.howzatVersion === v && window.howzatReady === true, next.version,
                             { timeout: WAIT, polling: 100 });
  assert.ok(lines.some((l) => l.includes('a new build took over; starting it')), 'the takeover restarted the page');
  await game.waitFor(() => window.howzatLoaded === true, null, 'every package');
  const replaced = await cacheState(page, next);
  assert.deepEqual(replaced.names, [`howzat-${next.version}`], 'only the new build\'s cache is left');
  assert.deepEqual(replaced.lacking, [], 'every file in the new build\'s cache');
  assert.ok(replaced.page.includes(`<meta name="howzat-version" content="${next.version}">`), 'the cached page is the new build\'s');

  // Offline, the new build starts from its cache and plays a question.
  await context.setOffline(true);
  const served = [];
  page.on('response', (r) => served.push({ url: r.url(), worker: r.fromServiceWorker(), status: r.status() }));
  await page.reload();
  await page.waitForFunction(() => window.howzatReady === true, null, { timeout: WAIT });
  assert.equal(await page.evaluate(() => window.howzatVersion), next.version);
  await game.cmd('timescale 16');
  const drawnAt = await startGame(game);
  const after = await answer(game, drawnAt, await game.rightAnswer());
  await game.waitLog('Right Answer', after);
  for (const file of ['', 'howzat.js', 'howzat.wasm', 'howzat-first.data', 'howzat-menu.data', 'howzat-game.data']) {
    const r = served.find((s) => s.url === `${url}${file}`);
    assert.ok(r && r.worker && r.status === 200, `${file || 'the page'} from the service worker`);
  }
  assert.deepEqual((await cacheState(page, next)).names, [`howzat-${next.version}`]);
  assert.deepEqual(game.errors, []);
});
