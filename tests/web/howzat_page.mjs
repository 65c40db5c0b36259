// The browser tests' view of the game page: the automation protocol through window.howzatCommand, and
// real touches at the points the protocol gives for the game's controls.
//
//   const game = new HowzatPage(page);
//   await game.open(url);                       // loaded, first frame drawn, no errors so far
//   await game.tapNode({name: 'playButton'});   // waits until the button stands still, then touches it
//   await game.waitScene('Playarea');
//   const drawnAt = await startGame(game);      // menu to the first question; answer(game, drawnAt, k)
//
// Every wait polls the game's own state (its clock, its scene, its log), never the wall clock; the
// timeouts only stop a stuck test.
import assert from 'node:assert/strict';
import { Buffer } from 'node:buffer';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';

export const PHONE = {
  viewport: { width: 844, height: 390 },
  deviceScaleFactor: 3,
  hasTouch: true,
  isMobile: true,
};
// The mobile test profile: a slow 4G line and a phone's CPU.
export const MOBILE = {
  latencyMs: 150,
  downBytesPerS: (1.6e6 / 8),
  upBytesPerS: (750e3 / 8),
  cpuSlowdown: 4,
};
// Puts a page's (or a worker's) session on the mobile profile's network, the browser cache off.
export async function mobileNetwork(cdp) {
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false,
    latency: MOBILE.latencyMs,
    downloadThroughput: MOBILE.downBytesPerS,
    uploadThroughput: MOBILE.upBytesPerS,
  });
}
// Run in the page: resolves once its game is up (the howzatready event, or window.howzatReady already
// true), with nothing of the harness's put into the page but the listener.
export function gameUp() {
  return new Promise((resolve) => {
    if (window.howzatReady === true) resolve(true);
    else window.addEventListener('howzatready', () => resolve(true));
  });
}
const DESIGN = { width: 1024, height: 768 };
const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
// The browser build the tests run against, and the folder they write into.
export const WEB_BUILD = path.join(ROOT, 'build', 'web');
export const TEST_OUTPUT = path.join(ROOT, 'build', 'web-tests');

// Debian's Chromium (or HOWZAT_CHROMIUM) for the tests of one file, started before them and closed
// after: WebGL on its software rasteriser, as there is no GPU here. Checks HOWZAT_WEB_URL, which
// web/test.sh sets to the served build, and makes the output folder.
//   const chrome = chromiumForTests(OUTPUT);   ...   await chrome.browser.newContext(PHONE)
export function chromiumForTests(outputDir) {
  const chrome = { browser: null };
  before(async () => {
    assert.ok(process.env.HOWZAT_WEB_URL,
              'HOWZAT_WEB_URL must give the address the build is served at (web/test.sh sets it)');
    chrome.browser = await chromium.launch({
      executablePath: process.env.HOWZAT_CHROMIUM || '/usr/bin/chromium',
      args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
    });
    fs.mkdirSync(outputDir, { recursive: true });
  });
  after(async () => {
    if (chrome.browser) await chrome.browser.close();
  });
  return chrome;
}

// A fresh phone page for the test; closed with its test, failed or not, so no game runs on behind it.
export async function phonePage(chrome, t) {
  const context = await chrome.browser.newContext(PHONE);
  t.after(() => context.close());
  const page = await context.newPage();
  return { context, page, game: new HowzatPage(page) };
}

// How long a control must keep its place, in seconds of game time, before it is touched: popups and
// buttons fly or scale in, and a touch on a moving control would test the timing, not the game.
const SETTLE = 0.25;
const WAIT = 120000;

// Runs in the page: keeps every log line and audio event the protocol hands out (the commands drain
// them), and finds nodes in the running scene.
function pageHelpers() {
  const hz = {
    log: [],
    audio: [],
    host: [],
    run(line) {
      return JSON.parse(window.howzatCommand(line));
    },
    drain() {
      hz.log.push(...hz.run('log').lines);
      hz.audio.push(...hz.run('audio').events);
      hz.host.push(...hz.run('host').calls);
    },
    // The first node so named (inside a layer of the class, if given); shown when it and everything
    // above it is visible and its centre is on the screen (controls wait off screen to fly in).
    locate(target) {
      const tree = hz.run('tree');
      let found = null;
      const walk = (node, inside, shown) => {
        if (found) return;
        const isShown = shown && node.visible && node.opacity > 0;
        const within = inside || !target.within || node.class === target.within;
        if (node.name === target.name && within) {
          const [x, y, w, h] = node.box;
          const onScreen = x + w / 2 > 0 && x + w / 2 < 1024 && y + h / 2 > 0 && y + h / 2 < 768;
          found = { box: node.box, shown: isShown && onScreen, t: tree.t };
          return;
        }
        for (const c of node.children || []) walk(c, within, isShown);
      };
      walk(tree.scene, false, true);
      return found;
    },
  };
  window.__hz = hz;
}

export class HowzatPage {
  constructor(page) {
    this.page = page;
    this.errors = [];
    page.on('console', (m) => {
      if (m.type() === 'error') this.errors.push(`console: ${m.text()}`);
    });
    page.on('pageerror', (e) => this.errors.push(`page: ${e.message}`));
  }

  // With quiet, the wait for the first frame puts nothing into the page but a listener for the page's
  // own event: waitForFunction brings a large script of Playwright's into the page at its first call,
  // and where the start is all main-thread work (its files from the service worker's cache) compiling
  // it there holds the measured first frame up by about 100 ms at 4x.
  async open(url, { timescale = 16, quiet = false } = {}) {
    await this.page.addInitScript(pageHelpers);
    await this.page.goto(url);
    if (quiet) {
      await this.untilReady();
    } else {
      await this.page.waitForFunction(() => window.howzatReady === true, null, { timeout: WAIT });
    }
    if (timescale !== 1) {
      const r = await this.cmd(`timescale ${timescale}`);
      if (!r.ok) throw new Error(`timescale refused: ${JSON.stringify(r)}`);
    }
  }

  // Until the page says its game is up (the howzatready event, or window.howzatReady already true).
  async untilReady() {
    const ready = this.page.evaluate(gameUp);
    let timer;
    const stuck = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`the game did not start in ${WAIT / 1000} s`)), WAIT);
    });
    try {
      await Promise.race([ready, stuck]);
    } finally {
      clearTimeout(timer);
    }
  }

  cmd(line) {
    return this.page.evaluate((l) => window.__hz.run(l), line);
  }

  // Everything logged, played and asked of the host so far.
  async records() {
    return this.page.evaluate(() => {
      window.__hz.drain();
      return { log: window.__hz.log, audio: window.__hz.audio, host: window.__hz.host };
    });
  }

  waitFor(fn, arg, what) {
    return this.page
      .waitForFunction(fn, arg, { timeout: WAIT, polling: 50 })
      .then((h) => h.jsonValue())
      .catch((e) => {
        throw new Error(`waiting for ${what}: ${e.message}`);
      });
  }

  waitScene(name) {
    return this.waitFor((n) => window.__hz.run('state').scene === n, name, `scene ${name}`);
  }

  // Waits until the game clock reaches t seconds.
  waitTime(t) {
    return this.waitFor((at) => window.__hz.run('state').t >= at, t, `game time ${t}`);
  }

  // Waits for a log line starting with the prefix, written at or after game time `after`.
  waitLog(prefix, after) {
    return this.waitFor(
      ({ prefix, after }) => {
        window.__hz.drain();
        return window.__hz.log.find((l) => l.text.startsWith(prefix) && l.t >= after) || false;
      },
      { prefix, after },
      `log line "${prefix}" after t=${after}`,
    );
  }

  // Waits until the node is shown and has kept its box for SETTLE seconds of game time; its box then.
  async waitSettled(target) {
    return (await this.waitStill(target, 50)).box;
  }

  // The same wait, looking every `polling` ms (or every animation frame, 'raf'); it gives the box and
  // `since` and `t`, the page's clock (performance.now()) and the game's when the box was first seen
  // where it then stayed.
  waitStill(target, polling) {
    return this.page
      .waitForFunction(
        ({ target, settle }) => {
          const hz = window.__hz;
          const now = hz.locate(target);
          const key = JSON.stringify(target);
          hz.settling = hz.settling || {};
          const was = hz.settling[key];
          if (!now || !now.shown) {
            delete hz.settling[key];
            return false;
          }
          if (!was || JSON.stringify(was.box) !== JSON.stringify(now.box)) {
            hz.settling[key] = { ...now, since: performance.now() };
            return false;
          }
          if (now.t - was.t < settle) return false;
          delete hz.settling[key];
          return { box: now.box, since: was.since, t: was.t };
        },
        { target, settle: SETTLE },
        { timeout: WAIT, polling },
      )
      .then((h) => h.jsonValue())
      .catch((e) => {
        throw new Error(`waiting for node ${JSON.stringify(target)} to stand still: ${e.message}`);
      });
  }

  // The CSS pixel of the page at a design point (exact fit of 1024 x 768, origin bottom-left).
  async cssPoint(x, y) {
    const r = await this.page.evaluate(() => {
      const b = document.getElementById('canvas').getBoundingClientRect();
      return { left: b.left, top: b.top, width: b.width, height: b.height };
    });
    return {
      x: r.left + (x / DESIGN.width) * r.width,
      y: r.top + ((DESIGN.height - y) / DESIGN.height) * r.height,
    };
  }

  // A real touch at the centre of the node's box, once it stands still.
  async tapNode(target) {
    const [x, y, w, h] = await this.waitSettled(target);
    const p = await this.cssPoint(x + w / 2, y + h / 2);
    await this.page.touchscreen.tap(p.x, p.y);
    return p;
  }

  // The right option (0 to 3) of the question on screen.
  async rightAnswer() {
    const state = await this.cmd('state');
    const bank = await this.cmd('bank');
    const level = bank.levels[state.game.CurrentQuestion - 1];
    return level[state.game.questionIndex].right;
  }

  // The page as the phone shows it, and figures of its pixels worked out by the browser itself.
  async screenshot() {
    const png = await this.page.screenshot();
    const stats = await this.page.evaluate(async (b64) => {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const c = new OffscreenCanvas(bitmap.width, bitmap.height);
      const g = c.getContext('2d');
      g.drawImage(bitmap, 0, 0);
      const d = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
      const colours = new Set();
      let sum = 0;
      let sq = 0;
      const n = d.length / 4;
      for (let i = 0; i < d.length; i += 4) {
        const v = d[i] + d[i + 1] + d[i + 2];
        sum += v;
        sq += v * v;
        if (i % 64 === 0) colours.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
      }
      const mean = sum / n;
      return { width: bitmap.width, height: bitmap.height, colours: colours.size,
               deviation: Math.sqrt(sq / n - mean * mean) };
    }, png.toString('base64'));
    return { png, ...stats };
  }

  // Mean difference (0 to 255) of two pictures of the same size, compared as 64 x 32 averages.
  async difference(a, b) {
    return this.page.evaluate(async ([a64, b64]) => {
      const small = async (b64) => {
        const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
        const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
        const c = new OffscreenCanvas(64, 32);
        const g = c.getContext('2d');
        g.imageSmoothingQuality = 'high';
        g.drawImage(bitmap, 0, 0, 64, 32);
        return { data: g.getImageData(0, 0, 64, 32).data, w: bitmap.width, h: bitmap.height };
      };
      const [x, y] = [await small(a64), await small(b64)];
      if (x.w !== y.w || x.h !== y.h) return 255;
      let diff = 0;
      for (let i = 0; i < x.data.length; i += 4) {
        for (let k = 0; k < 3; ++k) diff += Math.abs(x.data[i + k] - y.data[i + k]);
      }
      return diff / ((x.data.length / 4) * 3);
    }, [Buffer.from(a).toString('base64'), Buffer.from(b).toString('base64')]);
  }
}

// Serves the folder with web/serve.py on a free port until the test ends; its address.
export function serveFolder(t, dir) {
  const server = spawn('/usr/bin/python3', [path.join(ROOT, 'web', 'serve.py'), '--port', '0', '--dir', dir],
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

// The worker's version, file list and each file's size and digest, as web/build.sh wrote them into sw.js.
export function workerBuild(dir) {
  const sw = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
  const table = JSON.parse(/const FILES = (\{.*\});/.exec(sw)[1]);  // name -> [size, SHA-256]
  return { version: /const VERSION = '([0-9a-f]+)';/.exec(sw)[1], files: Object.keys(table), table };
}

// From the menu to the play screen with its first question drawn; the game time of the draw.
export async function startGame(game) {
  await game.waitScene('MainScreen');
  await game.tapNode({ name: 'playButton' });
  await game.waitScene('Playarea');
  return (await game.waitLog('Generate Right Answer::', 0)).t;
}

// Answers the question drawn at game time `drawnAt` with option k and confirms it; the game time just
// before the answer was touched.
export async function answer(game, drawnAt, k) {
  // The answers are taken once the reveal is over, 8 s after the draw.
  await game.waitTime(drawnAt + 8);
  const tapped = await game.cmd('state');
  await game.tapNode({ name: `answerBoxes[${k}]` });
  await game.tapNode({ name: 'yesButton', within: 'ConfirmationPopup' });
  return tapped.t;
}
