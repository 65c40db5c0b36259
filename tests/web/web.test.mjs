// The browser build in Debian's Chromium, in a phone-sized landscape page with touch: whole games
// played by touch from the menu, the canvas drawn, the sounds asked for and decoded by the browser,
// the back keys, and the game reloaded and played with the network cut (the service worker).
//
//   HOWZAT_WEB_URL=http://127.0.0.1:PORT/ node --test tests/web/   (web/test.sh does it all)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { PHONE, answer, chromiumForTests, phonePage, startGame } from './howzat_page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const URL = process.env.HOWZAT_WEB_URL;
const REFERENCE = path.join(root, 'tests', 'render', 'reference', 'web_play.png');
const OUTPUT = path.join(root, 'build', 'web-tests');

const chrome = chromiumForTests(OUTPUT);

function effects(audio, file) {
  return audio.filter((e) => e.op === 'playEffect' && e.file === file);
}

test('a won game: fifteen right answers by touch, the grand prize, home to the menu', async (t) => {
  const { game } = await phonePage(chrome, t);
  await game.open(URL);
  let drawnAt = await startGame(game);

  // The play screen once the question and its answers are in.
  await game.waitTime(drawnAt + 8);
  const play = await game.screenshot();
  assert.equal(play.width, PHONE.viewport.width * PHONE.deviceScaleFactor);
  assert.equal(play.height, PHONE.viewport.height * PHONE.deviceScaleFactor);
  assert.ok(play.colours > 500 && play.deviation > 20, `the play screen is drawn (${play.colours} colours)`);
  fs.writeFileSync(path.join(OUTPUT, 'web_play.png'), play.png);
  if (process.env.HOWZAT_UPDATE_REFERENCE) fs.writeFileSync(REFERENCE, play.png);
  // The question and the timer differ from game to game; the layout, the stretch and the pictures do not.
  const diff = await game.difference(play.png, fs.readFileSync(REFERENCE));
  assert.ok(diff < 12, `the play screen looks like tests/render/reference/web_play.png (mean difference ${diff})`);

  for (let q = 1; q <= 15; ++q) {
    const state = await game.cmd('state');
    assert.equal(state.game.CurrentQuestion, q);
    const after = await answer(game, drawnAt, await game.rightAnswer());
    await game.waitLog('Right Answer', after);
    if (q === 15) break;
    const next = await game.cmd('state');
    await game.tapNode({ name: 'nextButton', within: 'RightAnswerPopup' });
    drawnAt = (await game.waitLog('Generate Right Answer::', next.t)).t;
  }
  await game.waitSettled({ name: 'messageLabel', within: 'VantoraPopup' });
  const won = await game.cmd('find messageLabel');
  assert.ok(won.nodes.some((n) => n.text.includes('You won 7 crore')), 'the grand-prize message');
  await game.tapNode({ name: 'homeButton', within: 'VantoraPopup' });
  await game.waitScene('MainScreen');

  const { audio, host } = await game.records();
  assert.ok(audio.some((e) => e.op === 'playMusic'), 'music asked for');
  assert.equal(effects(audio, 'LockMusic.mp3').length, 15, 'one lock sound per answer');
  assert.equal(effects(audio, 'ClappingSound.mp3').length, 15, 'applause for every right answer');
  assert.equal(effects(audio, 'WrongAnswerMusic.mp3').length, 0);
  assert.ok(host.some((c) => c.call === 'showInterstitialAd'), 'the grand prize asks the host for its ad');
  const sound = await game.page.evaluate(() => window.howzatAudioInfo());
  assert.equal(sound.state, 'running', 'the first touch started the sound');
  assert.ok(sound.decoded >= 4, `the browser decoded the MP3s played (${sound.decoded})`);
  assert.deepEqual(game.errors, []);
});

test('a lost game: the browser back closes the lock popup, a wrong answer, quit to the menu, Escape', async (t) => {
  const { page, game } = await phonePage(chrome, t);
  await game.open(URL);
  const drawnAt = await startGame(game);
  const wrong = ((await game.rightAnswer()) + 1) % 4;

  await game.waitTime(drawnAt + 8);
  await game.tapNode({ name: `answerBoxes[${wrong}]` });
  await game.waitSettled({ name: 'yesButton', within: 'ConfirmationPopup' });
  // The browser's back is the back key: on the play screen it takes the lock popup away.
  await page.evaluate(() => history.back());
  await game.waitFor(() => !window.__hz.locate({ name: 'yesButton', within: 'ConfirmationPopup' }), null,
                     'the lock popup to close');
  assert.equal((await game.cmd('state')).scene, 'Playarea');

  await answer(game, drawnAt, wrong);
  await game.tapNode({ name: 'quitButton', within: 'WrongAnswerPopup' });
  await game.waitScene('MainScreen');
  assert.equal((await game.cmd('state')).game.CurrentQuestion, 1, 'the menu starts a new game');

  // Escape is the back key too: on the menu it asks the host for the exit dialog. In full screen (the
  // first touch asked for it) the first Escape only leaves full screen.
  await game.waitSettled({ name: 'playButton' });
  const fullscreen = await page.evaluate(() => !!document.fullscreenElement);
  if (fullscreen) {
    await page.keyboard.press('Escape');
    await game.waitFor(() => !document.fullscreenElement, null, 'full screen left');
    assert.ok(!(await game.records()).host.some((c) => c.call === 'showExitDialog'), 'the first Escape left full screen');
  }
  await page.keyboard.press('Escape');
  const { audio, host } = await game.records();
  assert.ok(host.some((c) => c.call === 'showExitDialog'), 'Escape on the menu');
  assert.equal(effects(audio, 'WrongAnswerMusic.mp3').length, 1);
  assert.equal(effects(audio, 'ClappingSound.mp3').length, 0);
  assert.deepEqual(game.errors, []);
});

// Runs in the page before the game: counts the WebGL calls that draw (clears and draws) and the
// animation frames the game asks for, offers __watchGameFrames(n) (below) and __watchFrames([n, command,
// quiet, ms, untilDrawn]):
// runs the protocol command, then watches at least n animation frames and at least ms of page time
// (untilDrawn: and on until a frame has called WebGL, for at most 60 s), each frame seen after the
// game's own (its callback was asked for first); resolves with the game's renderstats, the WebGL
// calls and the game's animation frame requests so far, at the start and after each frame (quiet:
// renderstats only at the start and the end, and the countdown then too), and the page time watched.
function watchInit() {
  window.__glCalls = 0;
  window.__gameFrames = 0;
  for (const name of ['clear', 'drawElements', 'drawArrays']) {
    const original = WebGLRenderingContext.prototype[name];
    WebGLRenderingContext.prototype[name] = function (...args) {
      ++window.__glCalls;
      return original.apply(this, args);
    };
  }
  const request = window.requestAnimationFrame.bind(window);
  // The game's frames as they run: the WebGL calls each made.
  window.__gameRan = [];
  window.requestAnimationFrame = (callback) => {
    if (callback.watching) return request(callback);
    ++window.__gameFrames;
    return request((time) => {
      const gl = window.__glCalls;
      callback(time);
      window.__gameRan.push(window.__glCalls - gl);
      window.__gameRanWatch?.();
    });
  };
  // Resolves once n of the game's animation frames have called WebGL, asking for no animation frame
  // itself (the browser's compositor idles between the game's frames, as with no one watching): the
  // game's frames asked for since the call, the WebGL calls of each frame run and all the calls made,
  // and the game's renderstats and countdown at the start and the end.
  window.__watchGameFrames = (n) => new Promise((resolve) => {
    const stats = () => JSON.parse(window.howzatCommand('renderstats'));
    const countdown = () => JSON.parse(window.howzatCommand('state')).game?.countdown;
    const start = { ...stats(), countdown: countdown(), asked: window.__gameFrames, gl: window.__glCalls };
    const from = window.__gameRan.length;
    window.__gameRanWatch = () => {
      const ran = window.__gameRan.slice(from);
      if (ran.filter((calls) => calls > 0).length < n) return;
      window.__gameRanWatch = null;
      resolve({ start, ran, asked: window.__gameFrames - start.asked, gl: window.__glCalls - start.gl,
                end: { ...stats(), countdown: countdown() } });
    };
  });
  window.__watchFrames = ([n, command, quiet, ms = 0, untilDrawn = false]) => new Promise((resolve) => {
    const seen = [];
    const stats = () => ({
      ...JSON.parse(window.howzatCommand('renderstats')), gl: window.__glCalls, asked: window.__gameFrames,
    });
    const countdown = () => (quiet ? JSON.parse(window.howzatCommand('state')).game?.countdown : undefined);
    if (command) window.howzatCommand(command);
    const start = { ...stats(), countdown: countdown() };
    const from = performance.now();
    let drewAt = -1;
    const step = () => {
      const now = performance.now();
      if (drewAt < 0 && window.__glCalls !== (seen.length ? seen[seen.length - 1].gl : start.gl)) drewAt = now;
      const long = now - from >= ms && (!untilDrawn || drewAt >= 0 || now - from >= 60000);
      const last = seen.length + 1 >= n && long;
      // Quiet: no command between the first and the last frame (a command wakes a sleeping game).
      seen.push(quiet && !last ? { gl: window.__glCalls, asked: window.__gameFrames } : stats());
      if (!last) requestAnimationFrame(step);
      else resolve({ start, seen, countdown: countdown(), ms: performance.now() - from });
    };
    step.watching = true;
    requestAnimationFrame(step);
  });
}

test('a still screen asks for no frame and leaves WebGL alone, a change is drawn in its own frame, a restored context draws again', async (t) => {
  const { game, page } = await phonePage(chrome, t);
  await page.addInitScript(watchInit);
  await game.open(URL);
  const drawnAt = await startGame(game);
  await game.waitTime(drawnAt + 10);  // the question waits for its answer, the count at rest
  assert.equal((await game.cmd('timescale 1')).ok, true);
  // The sleep planned at the faster time scale ends early, once: the window starts after a count has
  // fallen at this one.
  const count = (await game.cmd('state')).game.countdown;
  await game.waitFor((c) => window.__hz.run('state').game.countdown < c, count, 'a count at a time scale of 1');

  // At least four and a half seconds of the waiting play screen (at least 120 animation frames), and
  // on until a frame has drawn, with no command between their first and last: the count falls every
  // 2 s of game time; the game wakes only for those counts, asking for one frame each itself (the
  // frame it wakes for plays the game up to the count, whatever time the browser gives it), draws
  // each count once and makes WebGL calls only in the frames it draws. (The window is timed by the
  // page's clock, not counted in frames, and waits for a count: a loaded machine wakes the game
  // late, and game time does not count a wake's lateness, so a count may fall later.)
  const still = await page.evaluate((a) => window.__watchFrames(a), [120, '', true, 4500, true]);
  const last = still.seen[still.seen.length - 1];
  const asked = last.asked - still.start.asked;
  const drawn = last.framesDrawn - still.start.framesDrawn;
  const ticked = last.framesTicked - still.start.framesTicked;
  const falls = still.start.countdown - still.countdown;
  const frames = still.seen.length;
  assert.ok(drawn >= 1 && drawn === falls,
            `${drawn} of ${frames} still frames drawn while the count fell ${falls} times (one frame a count)`);
  assert.ok(asked <= drawn, `${asked} animation frames asked for by the still game in ${frames}, ${drawn} drawn`);
  assert.ok(ticked <= drawn + 2, `${ticked} game frames run in ${frames} still animation frames, ${drawn} drawn ` +
                                 '(one for the last command)');
  let glFrames = 0;
  for (let i = 1; i < still.seen.length; ++i) glFrames += still.seen[i].gl !== still.seen[i - 1].gl ? 1 : 0;
  assert.ok(glFrames <= drawn + 1, `WebGL called in ${glFrames} frames, ${drawn} drawn`);
  console.log(`# figure still question, animation frames the game asked for in ${(still.ms / 1000).toFixed(1)} s: ${asked}, ${drawn} drawn ` +
              `(target one a count) ${asked <= drawn ? 'met' : 'MISSED'}`);

  // The same still screen with no animation frame asked for but the game's, so the browser's
  // compositor idles between counts (and may stamp the frame the game wakes for with a time before it
  // asked): two counts, each drawn in the one frame the game asked for, and no WebGL call outside them.
  const quiet = await page.evaluate((n) => window.__watchGameFrames(n), 2);
  assert.equal(quiet.start.countdown - quiet.end.countdown, 2, 'two counts fell');
  assert.equal(quiet.end.framesDrawn - quiet.start.framesDrawn, 2, 'each count drawn once');
  assert.deepEqual(quiet.ran.map((calls) => calls > 0), [true, true],
                   `each animation frame the still game ran drew a count (WebGL calls of each: ${quiet.ran})`);
  assert.equal(quiet.asked, 2, 'one animation frame asked for a count');
  assert.equal(quiet.gl, quiet.ran.reduce((a, b) => a + b, 0), 'no WebGL call outside the game\'s frames');

  // The pause button, tapped between two frames: the very next frame draws the popup.
  const tapped = await page.evaluate((a) => window.__watchFrames(a), [3, 'tapnode pauseButton']);
  assert.equal(tapped.seen[0].framesTicked, tapped.start.framesTicked + 1);
  assert.equal(tapped.seen[0].framesDrawn, tapped.start.framesDrawn + 1, 'the change is drawn in its frame');
  assert.ok(tapped.seen[0].gl > tapped.start.gl);
  await game.waitSettled({ name: 'continueButton', within: 'PausePopup' });

  // The context lost and given back: the game, paused and still, draws once on the restored context,
  // the same picture as before (its pictures uploaded again from the page's decoded pixels).
  const beforeLoss = await game.screenshot();
  const restored = await page.evaluate(() => new Promise((resolve) => {
    const canvas = document.getElementById('canvas');
    const lose = canvas.getContext('webgl').getExtension('WEBGL_lose_context');
    canvas.addEventListener('webglcontextlost', () => requestAnimationFrame(() => lose.restoreContext()), { once: true });
    // The game's own listener has made its renderer again by now; the frames from here on are watched.
    canvas.addEventListener('webglcontextrestored', () => resolve(window.__watchFrames([10, ''])), { once: true });
    lose.loseContext();
  }));
  const after = restored.seen[restored.seen.length - 1];
  assert.equal(after.framesDrawn - restored.start.framesDrawn, 1, 'one frame drawn after the restore');
  const shot = await game.screenshot();
  assert.ok(shot.colours > 300 && shot.deviation > 20, `the restored canvas shows the game (${shot.colours} colours)`);
  // Drawn whole, the restored frame may differ by a level where the one before was drawn in part.
  const most = await page.evaluate(async (pngs) => {
    const pixels = await Promise.all(pngs.map(async (b64) => {
      const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))]));
      const g = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
      g.drawImage(bitmap, 0, 0);
      return g.getImageData(0, 0, bitmap.width, bitmap.height).data;
    }));
    let m = pixels[0].length === pixels[1].length ? 0 : 255;
    for (let i = 0; m < 255 && i < pixels[0].length; ++i) m = Math.max(m, Math.abs(pixels[0][i] - pixels[1][i]));
    return m;
  }, [beforeLoss.png.toString('base64'), shot.png.toString('base64')]);
  assert.ok(most <= 1, `the restored canvas shows the picture it showed before the loss (levels apart: ${most})`);
  const { log } = await game.records();
  assert.ok(log.some((l) => l.text.startsWith('Display: the WebGL context was restored')), 'the restore is logged');
  assert.deepEqual(game.errors, []);
});

// On a desktop (a mouse, no touch): the page carries the application's title and frame shapes from
// the build; its protocol answers "not started" until the game is up (the program is held back here);
// a click is a tap, not full screen; the F key goes in and out of full screen.
// The page asks for the splash's package after the program; the program makes its WebGL context, its
// engine and its renderer and launches the game meanwhile (the splash sized from the package table),
// and draws its first frame once the package is in and the page has decoded it.
test('the program starts and launches the game before the splash\'s package is in, and draws once it is in and decoded', async (t) => {
  const { page } = await phonePage(chrome, t);
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  // The picture decoder's answers are held until window.__releaseDecoder(); window.__decodesAsked
  // counts what it was asked.
  await page.addInitScript(() => {
    const Real = window.Worker;
    const held = [];
    let open = false;
    window.__decodesAsked = 0;
    window.__releaseDecoder = () => {
      open = true;
      held.splice(0).forEach((deliver) => deliver());
    };
    window.Worker = function(url) {
      const real = new Real(url);
      const decoder = {
        onmessage: null,
        onerror: null,
        postMessage: (m, moved) => {
          ++window.__decodesAsked;
          real.postMessage(m, moved);
        },
      };
      real.onmessage = (e) => {
        const deliver = () => decoder.onmessage && decoder.onmessage(e);
        if (open) deliver(); else held.push(deliver);
      };
      real.onerror = (e) => decoder.onerror && decoder.onerror(e);
      return decoder;
    };
  });
  let release, asked;
  const held = new Promise((resolve) => { release = resolve; });
  const requested = new Promise((resolve) => { asked = resolve; });
  await page.route('**/howzat-first.data', async (route) => {
    asked();
    await held;
    await route.continue();
  });
  await page.goto(URL);
  await requested;
  // Launched with the package held back (the game writes its settings as it launches); no frame.
  await page.waitForFunction(() => localStorage.length > 0, null, { timeout: 120000, polling: 50 });
  assert.equal(await page.evaluate(() => window.howzatReady), false);
  release();
  // The package in and handed to the decoder, whose answer is held: still no frame.
  await page.waitForFunction(() => window.__decodesAsked > 0, null, { timeout: 120000, polling: 50 });
  assert.equal(await page.evaluate(() => window.howzatReady), false);
  await page.evaluate(() => window.__releaseDecoder());
  await page.waitForFunction(() => window.howzatReady === true, null, { timeout: 120000, polling: 50 });
  const run = (line) => page.evaluate((l) => JSON.parse(window.howzatCommand(l)), line);
  assert.equal((await run('state')).scene, 'SplashScreen');
  assert.ok(await page.evaluate(() => 'assets/Splash.jpg' in window.howzatDecoded), 'the page decoded the splash');
  const log = (await run('log')).lines.map((l) => l.text);
  const bad = log.concat(lines).filter((l) => /Could not load|cannot|could not/i.test(l));
  assert.deepEqual(bad, []);
  assert.deepEqual(errors, []);
});

test('a desktop page: not ready before the game is up, full screen by the F key and not by a click', async (t) => {
  const context = await chrome.browser.newContext({ viewport: { width: 1280, height: 720 } });
  t.after(() => context.close());
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  await page.route('**/howzat.wasm', async (route) => {
    await held;
    await route.continue();
  });
  await page.goto(URL);
  assert.equal(await page.title(), 'Howzat');
  assert.ok(!(await page.content()).includes('__HOWZAT_'), 'every constant of the build is in the page');
  const notReady = { ok: false, error: 'the game has not started: wait for window.howzatReady or the howzatready event' };
  assert.deepEqual(await page.evaluate(() => JSON.parse(window.howzatCommand('state'))), notReady);
  assert.equal(await page.evaluate(() => window.howzatReady), false);
  release();
  await page.waitForFunction(() => window.howzatReady === true, null, { timeout: 120000 });
  assert.equal(await page.evaluate(() => JSON.parse(window.howzatCommand('state')).ok), true);
  // 1280 x 720 is 16:9, the widest shape: the canvas fills the page.
  assert.deepEqual(await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return [c.clientWidth, c.clientHeight];
  }), [1280, 720]);

  await page.mouse.click(640, 360);
  // A full-screen request would have settled within a few frames.
  const afterClick = await page.evaluate(() => new Promise((resolve) => {
    let n = 10;
    const frame = () => (--n > 0 ? requestAnimationFrame(frame) : resolve(document.fullscreenElement === null));
    requestAnimationFrame(frame);
  }));
  assert.equal(afterClick, true, 'a click is not full screen');
  await page.keyboard.press('f');
  await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 120000 });
  await page.keyboard.press('f');
  await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 120000 });
  assert.deepEqual(errors, []);
});

test('after one load the game reloads and plays with the network cut', async (t) => {
  const { context, page, game } = await phonePage(chrome, t);
  await game.open(URL);
  // The worker caches every file on install and takes the page over when it activates.
  await game.waitFor(() => navigator.serviceWorker.controller !== null, null, 'the service worker');
  await context.setOffline(true);
  const served = [];
  page.on('response', (r) => served.push({ url: r.url(), worker: r.fromServiceWorker(), status: r.status() }));
  await page.reload();
  await page.waitForFunction(() => window.howzatReady === true, null, { timeout: 120000 });
  await game.cmd('timescale 16');
  const drawnAt = await startGame(game);
  for (const file of ['howzat.js', 'howzat.wasm', 'howzat-first.data', 'howzat-menu.data', 'howzat-game.data']) {
    const r = served.find((s) => s.url.endsWith(`/${file}`));
    assert.ok(r && r.worker && r.status === 200, `${file} from the service worker`);
  }
  const after = await answer(game, drawnAt, await game.rightAnswer());
  await game.waitLog('Right Answer', after);
  assert.deepEqual(game.errors, []);
});

// The page's picture decoder (web/decode.js, a worker) is a help, not a need: where no worker can
// run, or its script does not load, the game decodes every picture itself and shows the same splash
// (JPEGs within a few levels of the browser's decoder) and the menu.
test('without the page\'s picture decoder the game decodes its pictures itself', async (t) => {
  const { game: usual } = await phonePage(chrome, t);
  await usual.open(URL, { timescale: 1 });
  const splash = await usual.screenshot();
  const cases = [
    ['no worker in the page', (page) => page.addInitScript(() => { window.Worker = undefined; })],
    ['the worker\'s script does not load', (page) => page.route('**/decode.js', (route) => route.fulfill({ status: 500 }))],
  ];
  for (const [name, breakDecoder] of cases) {
    const { page, game } = await phonePage(chrome, t);
    await breakDecoder(page);
    await game.open(URL, { timescale: 1 });
    assert.equal(await page.evaluate(() => Object.keys(window.howzatDecoded).length), 0, `${name}: the page decoded nothing`);
    const own = await game.screenshot();
    const diff = await game.difference(own.png, splash.png);
    assert.ok(diff < 2, `${name}: the splash as the page's decoder gives it (mean difference ${diff})`);
    await game.cmd('timescale 16');
    await game.waitScene('MainScreen');
    await game.waitSettled({ name: 'playButton' });
    const menu = await game.screenshot();
    assert.ok(menu.colours > 300 && menu.deviation > 20, `${name}: the menu is drawn (${menu.colours} colours)`);
    // A script that does not load is the one error the browser reports.
    assert.deepEqual(game.errors.filter((e) => !e.includes('500')), [], name);
  }
});

// The decoder reads a JPEG back through a 2D canvas, a PNG through WebGL (which premultiplies
// nothing): a JPEG's bytes are the ones WebGL would have read back.
test('the page\'s decoder gives a JPEG\'s pixels as WebGL reads them back', async (t) => {
  const { page, game } = await phonePage(chrome, t);
  await game.open(URL);
  await game.waitScene('MainScreen');
  await game.waitFor(() => 'assets/QZM_Bg_Main.jpg' in window.howzatDecoded, null, 'the menu\'s pictures decoded');
  const compared = await page.evaluate(async () => {
    const table = JSON.parse(document.getElementById('howzat-packages').textContent);
    const g = new OffscreenCanvas(1, 1).getContext('webgl', { alpha: true, premultipliedAlpha: false, antialias: false,
                                                            depth: false, stencil: false });
    g.bindTexture(g.TEXTURE_2D, g.createTexture());
    g.texParameteri(g.TEXTURE_2D, g.TEXTURE_MIN_FILTER, g.NEAREST);
    g.texParameteri(g.TEXTURE_2D, g.TEXTURE_MAG_FILTER, g.NEAREST);
    g.pixelStorei(g.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    g.pixelStorei(g.UNPACK_COLORSPACE_CONVERSION_WEBGL, g.NONE);
    const out = {};
    for (const pkg of table.slice(0, 2)) {
      const bytes = new Uint8Array(await (await fetch(pkg.url)).arrayBuffer());
      for (const f of pkg.files.filter((file) => /\.jpe?g$/i.test(file[0]))) {
        const bitmap = await createImageBitmap(new Blob([bytes.slice(f[1], f[2])]),
                                               { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
        g.texImage2D(g.TEXTURE_2D, 0, g.RGBA, g.RGBA, g.UNSIGNED_BYTE, bitmap);
        g.bindFramebuffer(g.FRAMEBUFFER, g.createFramebuffer());
        g.framebufferTexture2D(g.FRAMEBUFFER, g.COLOR_ATTACHMENT0, g.TEXTURE_2D, g.getParameter(g.TEXTURE_BINDING_2D), 0);
        const webgl = new Uint8Array(bitmap.width * bitmap.height * 4);
        g.readPixels(0, 0, bitmap.width, bitmap.height, g.RGBA, g.UNSIGNED_BYTE, webgl);
        const decoded = new Uint8Array(window.howzatDecoded['assets/' + f[0]].pixels);
        let differing = decoded.length === webgl.length ? 0 : -1;
        for (let i = 0; differing >= 0 && i < webgl.length; ++i) if (decoded[i] !== webgl[i]) ++differing;
        out[f[0]] = differing;
      }
    }
    return out;
  });
  assert.deepEqual(compared, { 'Splash.jpg': 0, 'QZM_Bg_Main.jpg': 0 });
  assert.deepEqual(game.errors, []);
});

// The page makes the WebGL context while the program downloads (making it is a long step of a slow
// phone's start); the program takes it when it has the attributes the program asks for, else it makes
// its own on a fresh canvas, which the page's frame and input follow.
test('the WebGL context made while the program downloads is the one the game draws with, and one made otherwise is not taken', async (t) => {
  // Every WebGL context asked of a canvas; the first request is made with the attributes given in
  // window.__earlyChange, if any.
  function watchContexts() {
    window.__contexts = [];
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function(type, attrs) {
      if (type !== 'webgl') return getContext.call(this, type, attrs);
      const first = window.__contexts.length === 0;
      const ctx = getContext.call(this, type, first && window.__earlyChange ? { ...attrs, ...window.__earlyChange } : attrs);
      window.__contexts.push({ canvas: this, ctx });
      return ctx;
    };
    document.addEventListener('DOMContentLoaded', () => { window.__pageCanvas = document.getElementById('canvas'); });
  }
  const contexts = (page) => page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const c = window.__contexts;
    return {
      samePageCanvas: canvas === window.__pageCanvas,
      pageCanvasInPage: window.__pageCanvas.isConnected,
      // The page's request and the program's, on the canvas the game draws on.
      requests: c.filter((x) => x.canvas === canvas).length,
      oneContextOnCanvas: c.filter((x) => x.canvas === canvas).every((x) => x.ctx === c.find((y) => y.canvas === canvas).ctx),
      drawnWith: canvas.getContext('webgl').getContextAttributes(),
    };
  });

  const { page: usualPage, game: usual } = await phonePage(chrome, t);
  await usualPage.addInitScript(watchContexts);
  const usualLines = [];
  usualPage.on('console', (m) => usualLines.push(m.text()));
  await usual.open(URL, { timescale: 1 });
  const splash = await usual.screenshot();
  const early = await contexts(usualPage);
  assert.equal(early.requests, 2, 'the page asks for the context, then the program');
  assert.ok(early.samePageCanvas && early.oneContextOnCanvas, 'the game draws with the context the page made');
  assert.equal(early.drawnWith.preserveDrawingBuffer, true);
  assert.deepEqual(usualLines.filter((l) => l.includes('early WebGL context')), []);

  const { page, game } = await phonePage(chrome, t);
  await page.addInitScript(watchContexts);
  await page.addInitScript(() => { window.__earlyChange = { preserveDrawingBuffer: false, stencil: false }; });
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  await game.open(URL, { timescale: 1 });
  const own = await contexts(page);
  assert.deepEqual(lines.filter((l) => l.includes('early WebGL context')),
                   ['[howzat] Display: the page\'s early WebGL context differs in stencil, preserveDrawingBuffer; making another']);
  assert.ok(!own.samePageCanvas && !own.pageCanvasInPage, 'the game draws on a fresh canvas in the page\'s place');
  assert.equal(own.drawnWith.preserveDrawingBuffer, true);
  assert.equal(own.drawnWith.stencil, true);
  const shot = await game.screenshot();
  const diff = await game.difference(shot.png, splash.png);
  assert.ok(diff < 2, `the splash as on the page's own context (mean difference ${diff})`);
  // The page's frame and its context menu follow the fresh canvas: 16:9 at most, centred.
  await page.setViewportSize({ width: 1000, height: 390 });
  await page.waitForFunction(() => document.getElementById('canvas').clientWidth === Math.floor(390 * 16 / 9), null,
                             { timeout: 60000 });
  assert.equal(await page.evaluate(() => !document.getElementById('canvas').dispatchEvent(
    new MouseEvent('contextmenu', { bubbles: true, cancelable: true }))), true, 'the context menu is kept off the canvas');
  await game.cmd('timescale 16');
  await game.waitScene('MainScreen');
  await game.waitSettled({ name: 'playButton' });
  const menu = await game.screenshot();
  assert.ok(menu.colours > 300 && menu.deviation > 20, `the menu is drawn (${menu.colours} colours)`);
  assert.deepEqual(game.errors, []);
  assert.deepEqual(usual.errors, []);
});

test('the first load: sizes gzipped and the time to the first frame', async (t) => {
  const { page, game } = await phonePage(chrome, t);
  await game.open(URL, { timescale: 1 });
  const ms = await page.evaluate(() => window.howzatFirstFrameMs);
  assert.ok(ms > 0, 'the first frame came');
  console.log(`# first frame ${Math.round(ms)} ms after navigation (loopback, software WebGL)`);
});
