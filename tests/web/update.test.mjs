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
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { answer, chromiumForTests, phonePage, startGame } from './howzat_page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const BUILD = path.join(root, 'build', 'web');
const OUTPUT = path.join(root, 'build', 'web-tests');
const WAIT = 120000;

const chrome = chromiumForTests(OUTPUT);

// Serves the folder with web/serve.py on a free port until the test ends; its address.
function serve(t, dir) {
  const server = spawn('/usr/bin/python3', [path.join(root, 'web', 'serve.py'), '--port', '0', '--dir', dir],
                       { stdio: ['ignore', 'pipe', 'inherit'] });
  t.after(() => server.kill());
  return new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (d) => {
      out += d;
      const m = /http:\/\/127\.0\.0\.1:\d+\//.exec(out);
      if (m) resolve(m[0]);
    });
    server.on('exit', (code) => reject(new Error(`web/serve.py stopped (exit ${code}): ${out}`)));
  });
}

// The worker's version and file list, as web/build.sh wrote them into sw.js.
function workerBuild(dir) {
  const sw = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
  return { version: /const VERSION = '([0-9a-f]+)';/.exec(sw)[1], files: JSON.parse(/const FILES = (\[.*\]);/.exec(sw)[1]) };
}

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
  const site = path.join(OUTPUT, 'update-site');
  fs.rmSync(site, { recursive: true, force: true });
  fs.cpSync(BUILD, site, { recursive: true });
  const old = workerBuild(site);
  const url = await serve(t, site);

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
  for (const f of ['sw.js', 'index.html']) {
    const file = path.join(site, f);
    fs.writeFileSync(`${file}.new`, fs.readFileSync(file, 'utf8').replaceAll(old.version, next.version));
    fs.renameSync(`${file}.new`, file);
  }
  assert.deepEqual(workerBuild(site), next);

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
  assert.ok(replaced.page.includes(`howzatVersion = '${next.version}'`), 'the cached page is the new build\'s');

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
