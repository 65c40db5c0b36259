// Lighthouse's accessibility score of the built page: the page as it loads, then snapshots of the
// menu, the play screen and the lock popup (the accessible mirror holds their buttons), in Debian's
// Chromium at a phone's landscape viewport. A measurement, not a test of `make test`: lighthouse is not
// in the tests' lock file, so it comes from the folder the script is run in.
//
//   mkdir -p /tmp/lh && cd /tmp/lh && npm install lighthouse
//   node /path/to/howzat/tools/lighthouse_access.mjs http://127.0.0.1:PORT/     (web/serve.py serving)
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const here = createRequire(path.join(process.cwd(), 'lighthouse-from-here.js'));
const load = async (name) => import(pathToFileURL(here.resolve(name)).href);
const puppeteer = (await load('puppeteer-core')).default;
const { startFlow } = await load('lighthouse');
const url = process.argv[2];
if (!url) {
  console.error('usage: node tools/lighthouse_access.mjs URL');
  process.exit(2);
}
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: 'new',
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'] });
const page = await browser.newPage();
await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
const flow = await startFlow(page, { config: { extends: 'lighthouse:default', settings: { onlyCategories: ['accessibility'],
  screenEmulation: { mobile: true, width: 844, height: 390, deviceScaleFactor: 3, disabled: false } } } });
await flow.navigate(url);
await page.waitForFunction(() => window.howzatReady === true);
await page.evaluate(() => window.howzatCommand('timescale 16'));
const cmd = (l) => page.evaluate((x) => JSON.parse(window.howzatCommand(x)), l);
await page.waitForFunction(() => document.querySelectorAll('#howzat-mirror button').length >= 5 &&
  JSON.parse(window.howzatCommand('state')).scene === 'MainScreen' && !document.querySelector('#howzat-mirror button:disabled'));
await flow.snapshot({ name: 'menu' });
await cmd('press Tab'); await cmd('press Enter');
await page.waitForFunction(() => { const s = JSON.parse(window.howzatCommand('state')); return s.game && s.game.phase === 'answering'; });
await new Promise((r) => setTimeout(r, 300));
await flow.snapshot({ name: 'play' });
await cmd('press A');
await page.waitForFunction(() => !!document.querySelector('#howzat-mirror [role=dialog]'));
await flow.snapshot({ name: 'lock popup' });
const result = await flow.createFlowResult();
for (const step of result.steps) {
  const lhr = step.lhr, c = lhr.categories.accessibility;
  const passed = c.auditRefs.filter((a) => lhr.audits[a.id].score === 1).map((a) => a.id);
  const failed = c.auditRefs.filter((a) => lhr.audits[a.id].score !== null && lhr.audits[a.id].score < 1).map((a) => a.id);
  if (c.score !== 1) process.exitCode = 1;
  console.log(`${step.name}: accessibility ${c.score} (lighthouse ${lhr.lighthouseVersion}); passed ${passed.join(' ')}; failed ${failed.join(' ') || 'none'}`);
}
await browser.close();
