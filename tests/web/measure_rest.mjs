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
// Then, in the same browser and minutes, the floor under the menu's GPU figure: a bare page with a
// WebGL canvas of the game's size and context attributes that changes its picture on the bounce's
// schedule, changing one pixel (what Chromium costs to present those frames, whatever they hold),
// then drawing two textured quads, filtered and blended as the renderer draws the backdrop and the
// title, clipped to the title's box (what the title's fill costs the software GPU, whoever draws it).
// Each is measured MENU_ROUNDS times, in turn.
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
  return page.evaluate(() => (window.howzatReady ? JSON.parse(window.howzatCommand('renderstats')).framesDrawn
                                                 : window.__changed ?? null));
}

// The bare page: a canvas `width` x `height` (the game's drawing buffer) that changes its picture in
// every animation frame of the first 0.73 s of every 4 s, as the title bounces, and asks for none in
// between. With `box` ([x, y, w, h], GL pixels), each
// changed frame draws a 1024 x 768 opaque picture then a 640 x 320 translucent one, each stretched
// over the canvas and filtered, premultiplied and blended, clipped to the box; else it clears one
// pixel. Counts its changed frames in window.__changed.
function floorPage({ width, height, box }) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  canvas.style.cssText = `display:block;margin:0 auto;height:100vh;width:${width / devicePixelRatio}px`;
  document.body.style.cssText = 'margin:0;background:#000;overflow:hidden';
  document.body.appendChild(canvas);
  const gl = canvas.getContext('webgl', { alpha: false, depth: true, stencil: true, antialias: false,
                                          premultipliedAlpha: true, preserveDrawingBuffer: true });
  gl.clearColor(0.2, 0.3, 0.4, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  gl.enable(gl.SCISSOR_TEST);
  const pictures = [];
  if (box) {
    const shader = (type, source) => {
      const s = gl.createShader(type);
      gl.shaderSource(s, source);
      gl.compileShader(s);
      return s;
    };
    const program = gl.createProgram();
    gl.attachShader(program, shader(gl.VERTEX_SHADER,
      'attribute vec2 aPos; attribute vec2 aUv; varying vec2 vUv; void main() { vUv = aUv; gl_Position = vec4(aPos, 0.0, 1.0); }'));
    gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
      'precision mediump float; uniform sampler2D uTexture; varying vec2 vUv; void main() { gl_FragColor = texture2D(uTexture, vUv); }'));
    gl.bindAttribLocation(program, 0, 'aPos');
    gl.bindAttribLocation(program, 1, 'aUv');
    gl.linkProgram(program);
    gl.useProgram(program);
    for (const [w, h, opaque] of [[1024, 768, true], [640, 320, false]]) {
      const px = new Uint8Array(w * h * 4);
      for (let i = 0; i < px.length; i += 4) {
        const a = opaque ? 255 : (i * 7) % 256;  // premultiplied: no channel above alpha
        px[i] = (i * 13) % (a + 1);
        px[i + 1] = (i * 5) % (a + 1);
        px[i + 2] = a >> 1;
        px[i + 3] = a;
      }
      const texture = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, texture);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, w, h, 0, gl.RGBA, gl.UNSIGNED_BYTE, px);
      for (const [name, value] of [[gl.TEXTURE_MIN_FILTER, gl.LINEAR], [gl.TEXTURE_MAG_FILTER, gl.LINEAR],
                                   [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE], [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE]]) {
        gl.texParameteri(gl.TEXTURE_2D, name, value);
      }
      pictures.push(texture);
    }
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0, -1, -1, 0, 1, 1, 1, 1, 0, -1, 1, 0, 0]),
                  gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.enableVertexAttribArray(1);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 16, 0);
    gl.vertexAttribPointer(1, 2, gl.FLOAT, false, 16, 8);
    gl.enable(gl.BLEND);
    gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
  }
  window.__changed = 0;
  const frame = (t) => {
    if (t % 4000 < 730) {
      if (box) {
        gl.scissor(...box);
        for (const texture of pictures) {
          gl.bindTexture(gl.TEXTURE_2D, texture);
          gl.drawArrays(gl.TRIANGLES, 0, 6);
        }
      } else {
        gl.scissor(100, 100, 1, 1);
        gl.clearColor(Math.random(), 0.3, 0.4, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
      }
      ++window.__changed;
      requestAnimationFrame(frame);
    } else {
      // Asleep until the next bounce, as the game is.
      setTimeout(() => requestAnimationFrame(frame), 4000 - (t % 4000));
    }
  };
  requestAnimationFrame(frame);
}

// The title's box on the canvas in GL pixels (origin bottom-left), half way through its bounce (at
// 1.05 times its size at rest, from 1 to 1.1), and the canvas's size.
async function titleBox(page) {
  const [x, y, w, h] = await page.evaluate(() => window.__hz.locate({ name: 'titleSprite' }).box);
  return page.evaluate(([x, y, w, h]) => {
    const c = document.getElementById('canvas');
    const sx = c.width / 1024, sy = c.height / 768, grow = 0.025;
    const x0 = (x - w * grow) * sx, y0 = (y - h * grow) * sy, x1 = (x + w * (1 + grow)) * sx, y1 = (y + h * (1 + grow)) * sy;
    return { width: c.width, height: c.height,
             box: [Math.floor(x0), Math.floor(y0), Math.ceil(x1) - Math.floor(x0), Math.ceil(y1) - Math.floor(y0)] };
  }, [x, y, w, h]);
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
  const title = await titleBox(page);
  const drawnAt = await startGame(game);
  await game.waitTime(drawnAt + 10);
  await measure(page, cdp, 'a question waiting for its answer');
  for (let round = 0; round < MENU_ROUNDS; ++round) {
    for (const [what, box] of [['one pixel', null], [`two filtered pictures over the title's box (${title.box[2]} x ${title.box[3]})`, title.box]]) {
      await page.goto('about:blank');
      await page.evaluate(floorPage, { width: title.width, height: title.height, box });
      await page.waitForTimeout(1000);
      await measure(page, cdp, `a bare ${title.width} x ${title.height} canvas on the bounce's schedule: ${what}`, MENU_WINDOW);
    }
  }
  console.log(`\nGPU process CPU a second by thread (SwiftShader's workers summed as one name):\n${threads.join('\n')}`);
  if (game.errors.length) console.log(`page errors: ${game.errors.join('; ')}`);
} finally {
  await browser.close();
}
