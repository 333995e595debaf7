// Keyboard focus in a dialog, as the end-to-end tests check it: Tab reaches every control of the
// dialog in order and brings each, its focus ring included, wholly into the dialog's visible area,
// in both themes, at 1100x900 and at the 360x600 minimum.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { resizeWindow, screenshotDir, screenshotWindow } from './page_actions.mjs';
import { closeTracker, DIALOG, openTracker } from './tracker_dialog.mjs';
import { visibleWindowOf } from './webdriver.mjs';

const run = promisify(execFile);
const TAB = '\uE004';
const SHIFT = '\uE008';
const THEMES = ['light', 'dark'];
const SIZES = [
  [1100, 900],
  [360, 600],
];

// The dialog's controls Tab can reach, in document order: enabled, focusable by the keyboard and
// rendered (content of a closed disclosure is not). Each is named by its field label, its
// accessible name or its text.
const CONTROLS = `
  const controls = (dialog) =>
    [...dialog.querySelectorAll('a[href], button, input, select, textarea, summary, [tabindex]')].filter(
      (e) => !e.disabled && e.tabIndex >= 0 && e.getClientRects().length > 0);
  const nameOf = (e) =>
    e.closest('label')?.querySelector('.field-label')?.textContent ?? e.getAttribute('aria-label') ?? e.textContent.trim();`;

// Once the page has painted (two frames), the focused control: its index among the controls, its
// name, and by how much its box grown by its focus ring (outline width and offset) reaches past the
// dialog's visible area (its padding box, within the window) on each side.
const FOCUSED = `${CONTROLS}
  const [selector, done] = arguments;
  requestAnimationFrame(() => requestAnimationFrame(() => done(focusedControl())));
  function focusedControl() {
  const dialog = document.querySelector(selector);
  const focused = document.activeElement;
  const index = controls(dialog).indexOf(focused);
  if (index < 0) return { index, name: focused === null ? 'nothing' : focused.tagName + ' ' + nameOf(focused) };
  const style = getComputedStyle(focused);
  const ring = style.outlineStyle === 'none' ? 0 : parseFloat(style.outlineWidth) + parseFloat(style.outlineOffset);
  const box = focused.getBoundingClientRect();
  const frame = dialog.getBoundingClientRect();
  const top = Math.max(frame.top + dialog.clientTop, 0);
  const left = Math.max(frame.left + dialog.clientLeft, 0);
  const bottom = Math.min(frame.top + dialog.clientTop + dialog.clientHeight, innerHeight);
  const right = Math.min(frame.left + dialog.clientLeft + dialog.clientWidth, innerWidth);
  const past = {
    top: top - (box.top - ring),
    bottom: box.bottom + ring - bottom,
    left: left - (box.left - ring),
    right: box.right + ring - right,
  };
  return { index, name: nameOf(focused), ring, past };
  }`;

// The theme as the settings view applies it.
const setTheme = (app, theme) => app.execute('document.documentElement.dataset.theme = arguments[0];', [theme]);

// Opens every disclosure of the dialog, nested ones included.
const openAllSections = (app, dialog) =>
  app.execute(
    `for (const details of document.querySelectorAll(arguments[0] + ' details')) details.open = true;`,
    [dialog],
  );

// Tabs through the dialog from its close button (focused by Shift+Tab, so by the keyboard) to its
// last control. Answers the controls Tab missed and, for each control not wholly in sight with
// its ring, the sides it reaches past and by how many pixels, with a screenshot named after `look`.
async function tabThrough(app, window, dialog, look) {
  const names = await app.execute(`${CONTROLS} return controls(document.querySelector(arguments[0])).map(nameOf);`, [dialog]);
  await app.execute(
    `const dialog = document.querySelector(arguments[0]);
     dialog.scrollTop = 0;
     dialog.querySelector('.dialog-head .icon-button').focus();`,
    [dialog],
  );
  await run('xdotool', ['windowfocus', '--sync', window]);
  // Through WebDriver's key actions, which answer once the page has handled the keys.
  const key = (...keys) =>
    app.command('POST', '/actions', {
      actions: [{ type: 'key', id: 'keyboard', actions: [...keys.map((value) => ({ type: 'keyDown', value })), ...[...keys].reverse().map((value) => ({ type: 'keyUp', value }))] }],
    });
  await key(TAB);
  await key(SHIFT, TAB);
  const reached = [];
  const hidden = [];
  const dir = screenshotDir();
  // A date field's parts take a Tab each: the same control may stay focused for a few presses.
  for (let presses = 0; presses < names.length * 4; presses++) {
    const focused = await app.executeAsync(FOCUSED, [dialog]);
    if (focused.index < 0) {
      hidden.push(`${focused.name}: focus left the dialog`);
      break;
    }
    if (reached.at(-1) !== focused.index) {
      reached.push(focused.index);
      const sides = Object.entries(focused.past).filter(([, by]) => by > 0.5);
      if (sides.length > 0) {
        hidden.push(`${focused.name}: ${sides.map(([side, by]) => `${Math.round(by)} px past the ${side}`).join(', ')}`);
        const shot = `dialog-focus-${look}-${focused.name}`.replaceAll(/[^A-Za-z0-9x-]+/g, '-');
        await screenshotWindow(app, join(dir, `${shot}.png`));
      }
    }
    if (focused.index === names.length - 1) break;
    await key(TAB);
  }
  const missed = names.filter((_, index) => !reached.includes(index));
  return { missed, hidden };
}

// Tabs through the dialog in both themes at both sizes; the dialog is opened (and made ready) by
// `open` at the large size, where the navigation shows, and closed by `close`.
export async function checkFocusInEveryLook(app, { dialog, what, open, close }) {
  const found = {};
  const window = await visibleWindowOf(app.appPid());
  await open();
  await openAllSections(app, dialog);
  for (const theme of THEMES) {
    await setTheme(app, theme);
    for (const [width, height] of SIZES) {
      assert.deepEqual(await resizeWindow(app, width, height), { width, height });
      found[`${theme} ${width}x${height}`] = await tabThrough(app, window, dialog, `${what}-${theme}-${width}x${height}`);
    }
  }
  await resizeWindow(app, 1100, 900);
  await close();
  const expected = Object.fromEntries(Object.keys(found).map((look) => [look, { missed: [], hidden: [] }]));
  assert.deepEqual(found, expected);
}

// The tracker dialog, opened and made ready by `prepare`, for checkFocusInEveryLook.
export const trackerDialog = (app, what, prepare = async () => {}) => ({
  dialog: DIALOG,
  what,
  open: async () => {
    await openTracker(app);
    await prepare();
  },
  close: () => closeTracker(app),
});
