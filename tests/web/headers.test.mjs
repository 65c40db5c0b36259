// The page under a strict Content-Security-Policy: web/serve.py sends the page's policy (web/csp.txt,
// allowing the page's one inline style and one inline script by their hashes) and nosniff with every
// file, the built page holds no other inline script or style and no handler, and the game starts and
// plays a question without one violation, while an injected inline script or style is refused.
//
//   web/build.sh && HOWZAT_WEB_URL=<served build/web> node --test tests/web/headers.test.mjs   (web/test.sh runs it)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

import { TEST_OUTPUT, WEB_BUILD, answer, chromiumForTests, phonePage, startGame } from './howzat_page.mjs';

const TEMPLATE = fs.readFileSync(new URL('../../web/csp.txt', import.meta.url), 'utf8').trim();

const chrome = chromiumForTests(TEST_OUTPUT);

test('every file comes with the policy and nosniff; the page has nothing inline but its style and script', async () => {
  const url = process.env.HOWZAT_WEB_URL;
  const page = fs.readFileSync(path.join(WEB_BUILD, 'index.html'), 'utf8');
  const sha256 = (text) => crypto.createHash('sha256').update(text, 'utf8').digest('base64');
  const styles = [...page.matchAll(/<style>([\s\S]*?)<\/style>/g)].map((m) => m[1]);
  assert.equal(styles.length, 1, 'one inline style');
  // Every script but the package table (data, never run) and those loaded by address.
  const scripts = [...page.matchAll(/<script([^>]*)>([\s\S]*?)<\/script>/g)]
    .filter((m) => !/\bsrc=/.test(m[1]) && !/type="application\/json"/.test(m[1]));
  assert.equal(scripts.length, 1, 'one inline script');
  assert.equal(scripts[0][1], '', 'the inline script is a plain one');
  const POLICY = TEMPLATE.replace('__HOWZAT_STYLE_SHA256__', sha256(styles[0]))
    .replace('__HOWZAT_SCRIPT_SHA256__', sha256(scripts[0][2]));
  assert.ok(POLICY.includes(`; style-src 'sha256-${sha256(styles[0])}';`), 'the policy allows the style of the page and no other');
  assert.ok(POLICY.includes(`; script-src 'self' 'sha256-${sha256(scripts[0][2])}' blob:`),
            'the policy allows the script of the page and no other inline one');
  for (const file of ['', 'index.html', 'howzat.js', 'howzat.wasm', 'howzat-first.data', 'sw.js']) {
    const r = await fetch(url + file);
    assert.equal(r.status, 200, file);
    assert.equal(r.headers.get('content-security-policy'), POLICY, file);
    assert.equal(r.headers.get('x-content-type-options'), 'nosniff', file);
    await r.arrayBuffer();
  }
  assert.match(POLICY, /default-src 'self'/);
  assert.doesNotMatch(POLICY, /unsafe-inline|'unsafe-eval'/);
  assert.doesNotMatch(page.replace(`<style>${styles[0]}</style>`, '').replace(scripts[0][0], ''),
                      /<style|\sstyle=|\son[a-z]+=/i, 'no other inline style, no style attribute or handler');
  assert.ok(page.includes(`content="${POLICY.replaceAll("'", '&#x27;')}"`), 'the page carries the same policy');
  // The manifest is linked by the page's script once the game is up (the next test), not in the page,
  // whose manifest the browser would read beside the first frame's files.
  assert.doesNotMatch(page, /<link rel="manifest"/);
});

test('the game starts and plays under the policy, and an injected inline script or style is refused', async (t) => {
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
  assert.equal(await page.evaluate(() => document.querySelector('link[rel=manifest]')?.href),
               new URL('manifest.webmanifest', process.env.HOWZAT_WEB_URL).href, 'the manifest, linked once the game is up');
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

  // So is an inline style other than the page's own.
  const colour = await page.evaluate(() => {
    const s = document.createElement('style');
    s.textContent = '#status { color: rgb(255, 0, 0) !important; }';
    document.head.appendChild(s);
    return getComputedStyle(document.getElementById('status')).color;
  });
  assert.notEqual(colour, 'rgb(255, 0, 0)', 'an injected style is refused');
  await game.waitFor(() => window.__violations.some((v) => v.startsWith('style-src')), null, 'the style violation report');
});
