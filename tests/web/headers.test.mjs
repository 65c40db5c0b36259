// The page under a strict Content-Security-Policy: web/serve.py sends the policy (web/csp.txt) and
// nosniff with every file, the built page holds no inline script, style or handler, and the game starts
// and plays a question without one violation, while an injected inline script is refused.
//
//   web/build.sh && HOWZAT_WEB_URL=<served build/web> node --test tests/web/headers.test.mjs   (web/test.sh runs it)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { TEST_OUTPUT, WEB_BUILD, answer, chromiumForTests, phonePage, startGame } from './howzat_page.mjs';

const POLICY = fs.readFileSync(new URL('../../web/csp.txt', import.meta.url), 'utf8').trim();

const chrome = chromiumForTests(TEST_OUTPUT);

test('every file comes with the policy and nosniff; the page has nothing inline', async () => {
  const url = process.env.HOWZAT_WEB_URL;
  for (const file of ['', 'index.html', 'page.js', 'page.css', 'howzat.js', 'howzat.wasm', 'howzat-first.data', 'sw.js']) {
    const r = await fetch(url + file);
    assert.equal(r.status, 200, file);
    assert.equal(r.headers.get('content-security-policy'), POLICY, file);
    assert.equal(r.headers.get('x-content-type-options'), 'nosniff', file);
    await r.arrayBuffer();
  }
  assert.match(POLICY, /default-src 'self'/);
  assert.doesNotMatch(POLICY, /unsafe-inline|'unsafe-eval'/);
  const page = fs.readFileSync(path.join(WEB_BUILD, 'index.html'), 'utf8');
  const scripts = [...page.matchAll(/<script([^>]*)>/g)].map((m) => m[1]);
  assert.deepEqual(scripts.filter((a) => !/\bsrc=/.test(a) && !/type="application\/json"/.test(a)), [], 'no inline script');
  assert.doesNotMatch(page, /<style|\sstyle=|\son[a-z]+=/i, 'no inline style or handler');
  assert.ok(page.includes(`content="${POLICY.replaceAll("'", '&#x27;')}"`), 'the page carries the same policy');
});

test('the game starts and plays under the policy, and an injected inline script does not run', async (t) => {
  const { page, game } = await phonePage(chrome, t);
  await page.addInitScript(() => {
    window.__violations = [];
    document.addEventListener('securitypolicyviolation', (e) => {
      window.__violations.push(`${e.violatedDirective}: ${e.blockedURI}`);
    });
  });
  await game.open(process.env.HOWZAT_WEB_URL);
  const drawnAt = await startGame(game);
  const after = await answer(game, drawnAt, await game.rightAnswer());
  await game.waitLog('Right Answer', after);
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  assert.deepEqual(game.errors, []);

  // An allowed inline script would have run as it was inserted.
  const ran = await page.evaluate(() => {
    const s = document.createElement('script');
    s.textContent = 'window.__inlineRan = true;';
    document.body.appendChild(s);
    return window.__inlineRan === true;
  });
  assert.equal(ran, false, 'an inline script is refused');
  await game.waitFor(() => window.__violations.some((v) => v.startsWith('script-src')), null, 'the violation report');
});
