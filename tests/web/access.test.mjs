// The game without the picture, in Debian's Chromium: the accessible mirror beside the canvas as the
// browser's accessibility tree has it (the question, its options, a popup's heading and buttons), a
// whole game won with the keyboard alone, a lock, a lifeline and a pause done through the mirror's
// buttons as a screen reader activates them, the mirror matching the game after every frame, and what
// the polite live region says.
//
//   HOWZAT_WEB_URL=http://127.0.0.1:PORT/ node --test tests/web/access.test.mjs   (web/test.sh runs it)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromiumForTests, phonePage, startGame } from './howzat_page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const URL = process.env.HOWZAT_WEB_URL;
const OUTPUT = path.join(here, '..', '..', 'build', 'web-tests');

const chrome = chromiumForTests(OUTPUT);

// The accessibility tree as Chromium gives it to assistive technology: [{role, name, disabled}], in
// document order, without the nodes it ignores.
async function accessibilityTree(context, page) {
  const cdp = await context.newCDPSession(page);
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  await cdp.detach();
  return nodes
    .filter((n) => !n.ignored)
    .map((n) => ({
      role: n.role && n.role.value,
      name: n.name ? String(n.name.value) : '',
      disabled: (n.properties || []).some((p) => p.name === 'disabled' && p.value.value === true),
    }));
}

// Names as the tree gives them: white space collapsed and trimmed.
const plain = (text) => text.replace(/\s+/g, ' ').trim();

function named(tree, role) {
  return tree.filter((n) => n.role === role).map((n) => plain(n.name));
}

// The question on screen and its four options, from the game's own bank.
async function questionOnScreen(game) {
  const state = await game.cmd('state');
  const bank = await game.cmd('bank');
  const row = bank.levels[state.game.CurrentQuestion - 1][state.game.questionIndex];
  return { question: row.q, options: row.a, right: row.right };
}

function waitPhase(game, phase) {
  return game.waitFor((p) => window.__hz.run('state').game.phase === p, phase, `phase ${phase}`);
}

// The mirror follows the game at the end of each frame: waits until it holds the dialog so named, or
// for the play screen a button so named.
function waitDialog(game, name) {
  return game.waitFor((n) => Array.from(document.querySelectorAll('#howzat-mirror [role=dialog]'))
    .some((d) => document.getElementById(d.getAttribute('aria-labelledby')).textContent === n), name,
  `the mirror's dialog ${name}`);
}
function waitButton(game, name) {
  return game.waitFor((n) => Array.from(document.querySelectorAll('#howzat-mirror button'))
    .some((b) => b.textContent === n && !b.disabled), name, `the mirror's button ${name}`);
}

function said(page) {
  return page.evaluate(() => document.getElementById('howzat-said').textContent);
}

// A mirror button activated as a screen reader does it: a click on the element, no pointer.
function activate(page, name) {
  return page.getByRole('button', { name, exact: true }).dispatchEvent('click');
}

test('the accessibility tree names the question and its options, and a popup with its buttons', async (t) => {
  const { context, page, game } = await phonePage(chrome, t);
  await game.open(URL);
  // The menu's buttons fly in one after another; the mirror has each once it is on the screen.
  for (const name of ['Play', 'Share', 'Privacy Policy']) await waitButton(game, name);
  const settledMenu = await accessibilityTree(context, page);
  for (const name of ['Play', 'Share', 'Privacy Policy']) {
    assert.ok(named(settledMenu, 'button').includes(name), `the menu's ${name} (${named(settledMenu, 'button')})`);
  }

  const drawnAt = await startGame(game);
  await game.waitTime(drawnAt + 8);
  await waitPhase(game, 'answering');
  const q = await questionOnScreen(game);
  await waitButton(game, `D: ${q.options[3]}`);
  const play = await accessibilityTree(context, page);
  assert.ok(named(play, 'heading').includes(plain(q.question)), `the question is a heading: ${named(play, 'heading')}`);
  const buttons = named(play, 'button');
  for (let k = 0; k < 4; ++k) {
    const name = plain(`${'ABCD'[k]}: ${q.options[k]}`);
    assert.ok(buttons.includes(name), `option ${name} among ${buttons}`);
  }
  for (const name of ['Question swap', 'Audience poll', 'Phone a friend', '50:50', 'Pause', 'Home', 'Prize ladder: 0']) {
    assert.ok(buttons.includes(name), `${name} among ${buttons}`);
  }

  const wrong = (q.right + 1) % 4;
  await page.keyboard.press('abcd'[wrong]);
  await waitPhase(game, 'locking');
  await waitDialog(game, 'Are you sure?');
  const asked = await accessibilityTree(context, page);
  const dialog = asked.find((n) => n.role === 'dialog');
  assert.ok(dialog, 'the lock popup is a dialog');
  assert.equal(dialog.name, 'Are you sure?');
  const text = asked.map((n) => plain(n.name)).join('\n');
  assert.ok(text.includes(`Do You want to lock Option ${'ABCD'[wrong]}?`), 'the popup\'s question');
  const live = asked.filter((n) => n.role === 'button' && !n.disabled).map((n) => n.name);
  assert.deepEqual(live, ['Yes', 'No'], 'only the popup\'s buttons take a tap under it');
  // The browser's focus went with the keys' focus to the popup's first button.
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Yes');

  // The wrong answer's popup: its heading, the true answer and the prize kept.
  await page.keyboard.press('y');
  await waitDialog(game, 'Wrong Answer!');
  const lost = await accessibilityTree(context, page);
  const d = lost.find((n) => n.role === 'dialog');
  assert.equal(d && d.name, 'Wrong Answer!');
  const all = lost.map((n) => plain(n.name)).join('\n');
  assert.ok(all.includes(plain(`True answer is :${q.options[q.right]}`)), 'the true answer');
  assert.ok(all.includes('Prize: 0'), 'the prize kept');
  assert.ok(named(lost, 'button').includes('Quit'));
  assert.deepEqual(game.errors, []);
});

test('a whole game won with the keyboard alone', async (t) => {
  const { page, game } = await phonePage(chrome, t);
  await game.open(URL);
  await game.waitSettled({ name: 'playButton' });
  await page.keyboard.press('Tab');
  assert.equal((await game.cmd('state')).focus, 'playButton');
  await page.keyboard.press('Enter');
  await game.waitScene('Playarea');
  for (let q = 1; q <= 15; ++q) {
    await waitPhase(game, 'answering');
    const { right } = await questionOnScreen(game);
    // Digits for the odd questions, letters for the even ones.
    await page.keyboard.press(q % 2 ? String(right + 1) : 'abcd'[right]);
    await waitPhase(game, 'locking');
    const asked = (await game.cmd('state')).t;
    await page.keyboard.press(q % 3 ? 'y' : 'Enter');
    await game.waitLog('Right Answer', asked);
    if (q === 15) break;
    await game.waitFor(() => window.__hz.run('state').game.controls['RightAnswerPopup/nextButton'] === true, null,
                       'the right-answer popup');
    await page.keyboard.press(q % 2 ? 'Enter' : ' ');
    await game.waitFor((n) => window.__hz.run('state').game.CurrentQuestion === n, q + 1, `question ${q + 1}`);
  }
  await game.waitFor(() => window.__hz.run('state').game.controls['VantoraPopup/homeButton'] === true, null,
                     'the grand prize');
  assert.match(await said(page), /You won 7 crore Rupees!/);
  // Retry has the focus; Tab to Home, and home to the menu.
  await page.keyboard.press('Tab');
  assert.equal((await game.cmd('state')).focus, 'VantoraPopup/homeButton');
  await page.keyboard.press('Enter');
  await game.waitScene('MainScreen');
  assert.deepEqual(game.errors, []);
});

test('a lock, a lifeline and a pause through the mirror\'s buttons', async (t) => {
  const { page, game } = await phonePage(chrome, t);
  await game.open(URL);
  const drawnAt = await startGame(game);
  await game.waitTime(drawnAt + 8);
  await waitPhase(game, 'answering');

  await activate(page, 'Audience poll');
  await waitPhase(game, 'popup');
  await activate(page, 'Yes');
  await game.waitFor(() => window.__hz.run('state').game.lifelineOpen === true, null, 'the poll');
  await game.waitFor(() => !!Array.from(document.querySelectorAll('#howzat-mirror button'))
                       .find((b) => b.textContent === 'Audience poll, used' && b.disabled), null, 'the used poll');

  await activate(page, 'Pause');
  await waitPhase(game, 'paused');
  const paused = (await game.cmd('state')).game.countdown;
  await game.waitTime((await game.cmd('state')).t + 3);
  assert.equal((await game.cmd('state')).game.countdown, paused, 'the countdown stands still');
  await activate(page, 'Continue');
  await waitPhase(game, 'answering');

  const { options, right } = await questionOnScreen(game);
  await activate(page, plain(`${'ABCD'[right]}: ${options[right]}`));
  await waitPhase(game, 'locking');
  await activate(page, 'Yes');
  await game.waitLog('Right Answer', 0);
  const { log } = await game.records();
  assert.equal(log.filter((l) => l.text === 'Right Answer').length, 1);
  assert.deepEqual(game.errors, []);
});

// Runs in the page: after every animation frame, while window.__mirrorCheck is on, the mirror's buttons
// that take a tap must be the play screen's controls that take one as the game says now (its state,
// worked out afresh); what differs is kept in window.__mirrorMissed. The frames checked have no input
// between them, so the game changes only in its own frames, each of which ends by writing the mirror.
function checkMirrorEachFrame() {
  window.__mirrorCheck = false;
  window.__mirrorChecked = 0;
  window.__mirrorMissed = [];
  const request = window.requestAnimationFrame.bind(window);
  const check = () => {
    const state = window.__hz.run('state');
    if (state.scene !== 'Playarea' || !state.game.controls) return;
    const want = Object.keys(state.game.controls).filter((id) => state.game.controls[id]).sort();
    const have = Array.from(document.querySelectorAll('#howzat-mirror button'))
      .filter((b) => !b.disabled).map((b) => b.getAttribute('data-control')).sort();
    window.__mirrorChecked += 1;
    if (want.join() !== have.join()) window.__mirrorMissed.push({ t: state.t, want, have });
  };
  window.requestAnimationFrame = (callback) => request((now) => {
    callback(now);
    if (window.__mirrorCheck) check();
  });
}

test('the mirror follows the play screen frame by frame through the reveal and a 50:50', async (t) => {
  const { page, game } = await phonePage(chrome, t);
  await page.addInitScript(checkMirrorEachFrame);
  await game.open(URL, { timescale: 2 });
  const drawnAt = await startGame(game);
  const checking = (on) => page.evaluate((o) => { window.__mirrorCheck = o; }, on);
  // The reveal: the question, the boxes and their options come in by the game's own timeline.
  await checking(true);
  await game.waitTime(drawnAt + 8);
  await waitPhase(game, 'answering');
  await checking(false);
  await game.tapNode({ name: 'lifelineIcons[3]' });
  await waitPhase(game, 'popup');
  await game.tapNode({ name: 'yesButton', within: 'LifeLineConfirmationPopup' });
  await waitPhase(game, 'answering');
  // Two options go, and the popup with its buttons.
  // From a frame after the last tap (each frame ends by writing the mirror).
  const from = (await game.cmd('state')).t;
  await game.waitTime(from + 0.1);
  await checking(true);
  await game.waitTime(from + 3);
  await checking(false);
  const { checked, missed } = await page.evaluate(() => ({ checked: window.__mirrorChecked, missed: window.__mirrorMissed }));
  assert.ok(checked > 0, 'no frame was checked');
  assert.deepEqual(missed, [], 'the mirror differed from the game');
  const options = (await page.evaluate(() => Array.from(document.querySelectorAll('#howzat-mirror button'))
    .map((b) => b.getAttribute('data-control')))).filter((id) => id.startsWith('answerBoxes'));
  assert.equal(options.length, 2, `the 50:50 left two options in the mirror: ${options}`);
  assert.deepEqual(game.errors, []);
});

test('the live region says a new question, a verdict with its prize, and time over', async (t) => {
  const { page, game } = await phonePage(chrome, t);
  await game.open(URL);
  const drawnAt = await startGame(game);
  await game.waitTime(drawnAt + 8);
  await waitPhase(game, 'answering');
  const q = await questionOnScreen(game);
  await game.waitFor((text) => document.getElementById('howzat-said').textContent.includes(text),
                     `Question 1. ${q.question}`, 'the question said');
  const first = await said(page);
  for (let k = 0; k < 4; ++k) assert.ok(first.includes(`${'ABCD'[k]}: ${q.options[k]}.`), first);
  const region = await page.evaluate(() => {
    const r = document.getElementById('howzat-said');
    return { role: r.getAttribute('role'), live: r.getAttribute('aria-live') };
  });
  assert.deepEqual(region, { role: 'status', live: 'polite' });

  await page.keyboard.press(String(q.right + 1));
  await page.keyboard.press('y');
  await game.waitFor(() => document.getElementById('howzat-said').textContent.includes('Correct Answer! Prize: 99'),
                     null, 'the verdict said');
  await game.waitFor(() => window.__hz.run('state').game.controls['RightAnswerPopup/nextButton'] === true, null,
                     'the right-answer popup');
  await page.keyboard.press('Enter');

  // The next question is left to run out: 10 and 5 are said, then time over.
  await game.waitFor(() => document.getElementById('howzat-said').textContent.includes('Question 2.'), null,
                     'the second question said');
  await game.waitFor(() => document.getElementById('howzat-said').textContent.includes('Countdown 10'), null,
                     'the countdown at 10');
  await game.waitFor(() => document.getElementById('howzat-said').textContent.includes('Time Over'), null,
                     'time over said');
  assert.match(await said(page), /Countdown 5/);
  assert.deepEqual(game.errors, []);
});

test('the page lets a player zoom, and the mirror neither shows nor takes a touch', async (t) => {
  const { page, game } = await phonePage(chrome, t);
  await game.open(URL);
  const viewport = await page.evaluate(() => document.querySelector('meta[name=viewport]').content);
  assert.doesNotMatch(viewport, /user-scalable\s*=\s*no|maximum-scale\s*=\s*1(\D|$)/, viewport);
  await game.waitSettled({ name: 'playButton' });
  const seen = await page.evaluate(() => {
    const m = document.getElementById('howzat-mirror').getBoundingClientRect();
    const c = document.getElementById('canvas').getBoundingClientRect();
    const points = [];
    for (const [fx, fy] of [[0.5, 0.5], [0.02, 0.02], [0.5, 0.75], [0.98, 0.98]]) {
      const el = document.elementFromPoint(c.left + fx * c.width, c.top + fy * c.height);
      points.push(el ? el.id : null);
    }
    return { width: m.width, height: m.height, points, buttons: document.querySelectorAll('#howzat-mirror button').length };
  });
  assert.ok(seen.width <= 1 && seen.height <= 1, `the mirror takes no room (${seen.width} x ${seen.height})`);
  assert.deepEqual(seen.points, ['canvas', 'canvas', 'canvas', 'canvas'], 'every touch meets the canvas');
  assert.ok(seen.buttons >= 5, 'the mirror has the menu\'s buttons');
  // A real touch on Play goes to the game, and the game alone.
  await game.tapNode({ name: 'playButton' });
  await game.waitScene('Playarea');
  assert.deepEqual(game.errors, []);
});
