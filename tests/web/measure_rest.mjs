// What the page costs at rest, measured (not a test: web/test.sh does not run it). In Debian's
// Chromium at 844 x 390 and a device pixel ratio of 3, the CPU slowed 4x through the DevTools
// protocol, over WINDOW seconds each (the menu over whole periods of its title's bounce): a blank page,
// the menu (its title bounces), and question 1 waiting for its answer; for each, the main thread's
// task and script time a second (Performance metrics), the animation frames the page asked for and
// the frames the game drew a second, and the GPU process's CPU a second (/proc; SwiftShader here, so
// it stands for the fill and compositing the page costs), then that CPU by thread. No command is sent
// during a window (a command wakes the game; renderstats is read at its edges). Prints one markdown
// row a state.
//
// The menu's window is repeated MENU_ROUNDS times (the GPU figure moves with the machine's load: the
// frames drawn a second fall when the slowed main thread misses frames, and SwiftShader's threads
// compete with every other process).
//
//   HOWZAT_WEB_URL=http://127.0.0.1:PORT/ node tests/web/measure_rest.mjs [WINDOW [MENU_ROUNDS]]
import fs from 'node:fs';

import { chromium } from 'playwright-core';

import { PHONE, HowzatPage, startGame } from './howzat_page.mjs';

const URL = process.env.HOWZAT_WEB_URL;
const WINDOW = Number(process.argv[2] || 10);
const MENU_ROUNDS = Number(process.argv[3] || 1);
// The title bounces for about 0.7 s of every 4 s: the menu is watched for whole periods.
const MENU_WINDOW = Math.ceil(WINDOW / 4) * 4;
if (!URL) throw new Error('HOWZAT_WEB_URL must give the address the build is served at');

// Counts the page's animation frame requests.
function countFrames() {
  window.__asked = 0;
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => {
    ++window.__asked;
    return request(callback);
  };
}

function cpuSeconds(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;  // utime + stime, in clock ticks of 1/100 s
}

function children(pid) {
  const out = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) out.push(Number(entry));
    } catch {
      // gone
    }
  }
  return out;
}

// The GPU process of the browser this script started (a descendant of this process).
function gpuProcess() {
  const queue = children(process.pid);
  while (queue.length) {
    const pid = queue.shift();
    try {
      if (fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=gpu-process')) return pid;
    } catch {
      continue;
    }
    queue.push(...children(pid));
  }
  return null;
}

// CPU seconds of each thread of `pid`, summed by thread name (SwiftShader's numbered workers as one).
function threadSeconds(pid) {
  const by = {};
  for (const tid of fs.readdirSync(`/proc/${pid}/task`)) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')).replace(/<\d+>$|\d+$/, '');
      by[name] = (by[name] || 0) + cpuSeconds(`${pid}/task/${tid}`);
    } catch {
      // gone
    }
  }
  return by;
}

async function metrics(cdp) {
  const { metrics: list } = await cdp.send('Performance.getMetrics');
  return Object.fromEntries(list.map((m) => [m.name, m.value]));
}

// The frames the game has drawn (null before it runs). The command is sent only at a window's edges.
async function drawn(page) {
  return page.evaluate(() => (window.howzatReady ? JSON.parse(window.howzatCommand('renderstats')).framesDrawn : null));
}

async function measure(page, cdp, what, seconds = WINDOW) {
  const gpu = gpuProcess();
  const m0 = await metrics(cdp);
  const f0 = await page.evaluate(() => window.__asked || 0);
  const d0 = await drawn(page);
  const g0 = gpu ? cpuSeconds(gpu) : NaN;
  const t0s = gpu ? threadSeconds(gpu) : {};
  const t0 = Date.now();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const m1 = await metrics(cdp);
  const f1 = await page.evaluate(() => window.__asked || 0);
  const d1 = await drawn(page);
  const g1 = gpu ? cpuSeconds(gpu) : NaN;
  const t1s = gpu ? threadSeconds(gpu) : {};
  const s = (Date.now() - t0) / 1000;
  const ms = (a, b) => ((b - a) * 1000 / s).toFixed(1);
  console.log(`| ${what} | ${ms(m0.TaskDuration, m1.TaskDuration)} ms | ${ms(m0.ScriptDuration, m1.ScriptDuration)} ms | ` +
              `${((f1 - f0) / s).toFixed(1)} | ${d0 === null ? '' : ((d1 - d0) / s).toFixed(1)} | ${ms(g0, g1)} ms | ` +
              `${d1 > d0 ? `${((g1 - g0) * 1000 / (d1 - d0)).toFixed(1)} ms` : ''} |`);
  // Where the GPU process's time went, by thread (threads that ended inside the window are missing).
  threads.push(`${what}: ` + Object.entries(t1s).map(([name, t]) => [name, t - (t0s[name] || 0)])
    .filter(([, t]) => t * 1000 / s >= 1).sort((a, b) => b[1] - a[1])
    .map(([name, t]) => `${name} ${ms(0, t)} ms`).join(', '));
}
const threads = [];

const browser = await chromium.launch({
  executablePath: process.env.HOWZAT_CHROMIUM || '/usr/bin/chromium',
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
});
try {
  const context = await browser.newContext(PHONE);
  const page = await context.newPage();
  await page.addInitScript(countFrames);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  console.log(`CPU slowed 4x, ${PHONE.viewport.width} x ${PHONE.viewport.height} at a device pixel ratio of ` +
              `${PHONE.deviceScaleFactor}, ${WINDOW} s windows, load average ${fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
  console.log('| Page state | main-thread task time per second | script per second | animation frames asked for per second | frames drawn per second | GPU process CPU per second | GPU process CPU per frame drawn |');
  console.log('|---|---|---|---|---|---|---|');
  await page.goto('about:blank');
  await measure(page, cdp, 'a blank page');
  const game = new HowzatPage(page);
  await game.open(URL, { timescale: 1 });
  await game.waitScene('MainScreen');
  // The last of the menu's buttons fly in 3 s after it opens: the window starts when all are in.
  for (const name of ['playButton', 'shareButton', 'soundButton', 'privacyButton']) await game.waitSettled({ name });
  for (let round = 0; round < MENU_ROUNDS; ++round) {
    await measure(page, cdp, `the menu (its title bounces; ${MENU_WINDOW} s)`, MENU_WINDOW);
  }
  const drawnAt = await startGame(game);
  await game.waitTime(drawnAt + 10);
  await measure(page, cdp, 'a question waiting for its answer');
  console.log(`\nGPU process CPU a second by thread (SwiftShader's workers summed as one name):\n${threads.join('\n')}`);
  if (game.errors.length) console.log(`page errors: ${game.errors.join('; ')}`);
} finally {
  await browser.close();
}
