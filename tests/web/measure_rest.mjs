// What the page costs at rest, measured (not a test: web/test.sh does not run it). In Debian's
// Chromium at 844 x 390 and a device pixel ratio of 3, the CPU slowed 4x through the DevTools
// protocol, over WINDOW seconds each: a blank page, the menu (its title bounces), and question 1
// waiting for its answer; for each, the main thread's task and script time a second (Performance
// metrics), the animation frames the page asked for a second, and the GPU process's CPU a second
// (/proc; SwiftShader here, so it stands for the fill the page costs). No command is sent during a
// window (a command wakes the game). Prints one markdown row a state.
//
//   HOWZAT_WEB_URL=http://127.0.0.1:PORT/ node tests/web/measure_rest.mjs [WINDOW]
import fs from 'node:fs';

import { chromium } from 'playwright-core';

import { PHONE, HowzatPage, startGame } from './howzat_page.mjs';

const URL = process.env.HOWZAT_WEB_URL;
const WINDOW = Number(process.argv[2] || 10);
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

async function metrics(cdp) {
  const { metrics: list } = await cdp.send('Performance.getMetrics');
  return Object.fromEntries(list.map((m) => [m.name, m.value]));
}

async function measure(page, cdp, what) {
  const gpu = gpuProcess();
  const m0 = await metrics(cdp);
  const f0 = await page.evaluate(() => window.__asked || 0);
  const g0 = gpu ? cpuSeconds(gpu) : NaN;
  const t0 = Date.now();
  await new Promise((r) => setTimeout(r, WINDOW * 1000));
  const m1 = await metrics(cdp);
  const f1 = await page.evaluate(() => window.__asked || 0);
  const g1 = gpu ? cpuSeconds(gpu) : NaN;
  const s = (Date.now() - t0) / 1000;
  const ms = (a, b) => ((b - a) * 1000 / s).toFixed(1);
  console.log(`| ${what} | ${ms(m0.TaskDuration, m1.TaskDuration)} ms | ${ms(m0.ScriptDuration, m1.ScriptDuration)} ms | ` +
              `${((f1 - f0) / s).toFixed(1)} | ${ms(g0, g1)} ms |`);
}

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
  console.log('| Page state | main-thread task time per second | script per second | animation frames asked for per second | GPU process CPU per second |');
  console.log('|---|---|---|---|---|');
  await page.goto('about:blank');
  await measure(page, cdp, 'a blank page');
  const game = new HowzatPage(page);
  await game.open(URL, { timescale: 1 });
  await game.waitScene('MainScreen');
  await game.waitSettled({ name: 'playButton' });
  await measure(page, cdp, 'the menu (its title bounces)');
  const drawnAt = await startGame(game);
  await game.waitTime(drawnAt + 10);
  await measure(page, cdp, 'a question waiting for its answer');
  if (game.errors.length) console.log(`page errors: ${game.errors.join('; ')}`);
} finally {
  await browser.close();
}
