// End-to-end checks of how the page lays itself out and paints in the real window: no text runs
// over another at the minimum window size in any view, and the dimmed wall view dims all of it,
// page background included.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';

import { clickOn, resizeWindow, screenshotDir, screenshotWindow, setValue, setWindowInSetupDialog, storedPreferences } from './page_actions.mjs';
import { AppSession, isolatedEnv, removeRunFolders, waitFor } from './webdriver.mjs';

const LOCALE = { TZ: 'Europe/Berlin', LANG: 'en_US.UTF-8' };

// Every pair of rendered text boxes that overlap by more than a pixel both ways, as
// "first text / second text". Each text node counts once per line box; SVG text by its element.
const OVERLAPPING_TEXTS = `
  const boxes = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  let index = 0;
  for (let node = walker.nextNode(); node; node = walker.nextNode(), index += 1) {
    const text = node.textContent.trim();
    const element = node.parentElement;
    if (text === '' || element.closest('.visually-hidden, select')) continue;
    let rects;
    if (element instanceof SVGElement) {
      rects = [element.getBoundingClientRect()];
    } else {
      const range = document.createRange();
      range.selectNodeContents(node);
      rects = [...range.getClientRects()];
    }
    for (const r of rects) if (r.width > 0 && r.height > 0) boxes.push({ index, text: text.slice(0, 40), r });
  }
  const overlaps = [];
  for (let i = 0; i < boxes.length; i += 1) {
    for (let j = i + 1; j < boxes.length; j += 1) {
      const a = boxes[i], b = boxes[j];
      if (a.index === b.index) continue;
      const across = Math.min(a.r.right, b.r.right) - Math.max(a.r.left, b.r.left);
      const down = Math.min(a.r.bottom, b.r.bottom) - Math.max(a.r.top, b.r.top);
      if (across > 1 && down > 1) overlaps.push(a.text + ' / ' + b.text);
    }
  }
  return overlaps;`;

// From the top of the page, where the fixed skip link is out of sight above everything.
const overlappingTexts = async (app) => {
  await app.execute('window.scrollTo(0, 0);');
  return app.execute(OVERLAPPING_TEXTS);
};

const setBodyClass = (app, name, on) =>
  app.execute('document.body.classList.toggle(arguments[0], arguments[1]);', [name, on]);

// Two frames, so what was just changed has been painted.
const painted = (app) =>
  app.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');

// The colour of one pixel of a PNG as [r, g, b].
async function pixel(path, x, y) {
  const { stdout } = await promisify(execFile)('convert', [path, '-crop', `1x1+${x}+${y}`, '-depth', '8', 'txt:-']);
  const match = stdout.match(/\((\d+),(\d+),(\d+)/);
  if (!match) throw new Error(`no pixel in ${stdout}`);
  return match.slice(1, 4).map(Number);
}

const near = (actual, expected) => actual.every((channel, i) => Math.abs(channel - expected[i]) <= 2);

describe('the layout in the real window', () => {
  let folders;
  let app;

  before(async () => {
    folders = isolatedEnv(LOCALE);
    app = await AppSession.start({ folders });
    await app.waitReady();
  });

  after(async () => {
    await app?.stop();
    if (folders) await removeRunFolders(folders.root);
  });

  const theme = async (value) => {
    await clickOn(app, '.nav-button', 'Settings');
    await setValue(app, '#theme', value);
    await waitFor(async () => (await storedPreferences(app))?.display.theme === value, { what: `the ${value} theme` });
    await clickOn(app, '.nav-button', 'Clock');
  };

  test('no text runs over another at 360x600, in every view', async () => {
    assert.deepEqual(await resizeWindow(app, 360, 600), { width: 360, height: 600 });
    const views = [
      ['the example clock', async () => {}],
      ['the example in the wall view', () => setBodyClass(app, 'wall-view', true)],
      ['the dimmed wall view', () => setBodyClass(app, 'clock-dim', true)],
      ['the settings view', async () => {
        await setBodyClass(app, 'clock-dim', false);
        await setBodyClass(app, 'wall-view', false);
        await clickOn(app, '.nav-button', 'Settings');
      }],
      ['a stored window', async () => {
        await clickOn(app, '.nav-button', 'Clock');
        await setWindowInSetupDialog(app, '10:30', '18:30');
      }],
      ['a stored window in the wall view', () => setBodyClass(app, 'wall-view', true)],
    ];
    const found = {};
    const dir = screenshotDir();
    for (const [what, show] of views) {
      await show();
      await painted(app);
      found[what] = await overlappingTexts(app);
      await screenshotWindow(app, join(dir, `narrow-${what.replaceAll(' ', '-')}.png`));
    }
    await setBodyClass(app, 'wall-view', false);
    assert.deepEqual(found, Object.fromEntries(views.map(([what]) => [what, []])));
  });

  test('dimming the wall view dims the whole page, background included', async () => {
    assert.deepEqual(await resizeWindow(app, 1100, 900), { width: 1100, height: 900 });
    const dir = screenshotDir();
    // Page background and card, as painted, then the same dimmed to 65 %.
    for (const [name, background, card] of [
      ['light', [247, 246, 242], [255, 254, 250]],
      ['dark', [19, 31, 40], [27, 43, 53]],
    ]) {
      await theme(name);
      await setBodyClass(app, 'wall-view', true);
      const corner = await app.execute(
        'const r = document.querySelector(".schedule-card").getBoundingClientRect(); return [Math.round(r.left) + 8, Math.round(r.top) + 8];',
      );
      const painting = {};
      for (const dim of [false, true]) {
        await setBodyClass(app, 'clock-dim', dim);
        await painted(app);
        const path = join(dir, `wall-view-${name}${dim ? '-dimmed' : ''}.png`);
        await screenshotWindow(app, path);
        painting[dim ? 'dimmed' : 'bright'] = {
          page: [await pixel(path, 2, 2), await pixel(path, 1097, 897)],
          card: await pixel(path, corner[0], corner[1]),
        };
      }
      const dimmed = (colour) => colour.map((channel) => Math.round(channel * 0.65));
      for (const [state, page, cardColour] of [
        ['bright', background, card],
        ['dimmed', dimmed(background), dimmed(card)],
      ]) {
        const seen = painting[state];
        const expected = { page: [page, page], card: cardColour };
        const matches = seen.page.every((colour) => near(colour, page)) && near(seen.card, cardColour);
        assert.ok(matches, `${name} ${state}: ${JSON.stringify(seen)}, expected ${JSON.stringify(expected)}`);
      }
      await setBodyClass(app, 'clock-dim', false);
      await setBodyClass(app, 'wall-view', false);
    }
  });
});
