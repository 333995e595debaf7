// End-to-end checks of how the tracker and update dialogs line up their controls in the real
// window, at 1100x900 and at the 360x600 minimum: fields and buttons side by side are equally
// high, and a control stacked above other content keeps the design's gap below it (exactly that
// gap between two fields). Screenshots of each in both themes.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { clickOn, resizeWindow, screenshotDir, screenshotWindow } from './page_actions.mjs';
import { closeTracker, DIALOG, enableTracker, fill, heading, openTracker, waitForMessage } from './tracker_dialog.mjs';
import { AppSession, waitFor } from './webdriver.mjs';

const LOCALE = { TZ: 'Europe/Berlin', LANG: 'en_US.UTF-8' };
const PASSPHRASE = 'a quiet harbour at dawn';
// The design's space between controls stacked one above the other: the margin of a field.
const STACK_GAP = 16;

// In the dialog `arguments[0]`: the fields and buttons side by side whose heights differ, and the
// stacked controls (fields, rows of actions, buttons on a line of their own) with less than
// `arguments[1]` pixels to the next thing below them, or a field with another gap than that to the
// field below it.
const DIALOG_LAYOUT = `
  const [selector, stackGap] = arguments;
  const dialog = document.querySelector(selector);
  const rendered = (e) => e.getClientRects().length > 0;
  const nameOf = (e) =>
    (e.matches('.field') ? e : e.closest('.field'))?.querySelector('.field-label')?.textContent ??
    e.textContent.trim().slice(0, 40);
  const px = (n) => Math.round(n * 10) / 10;

  const ragged = [];
  const sized = [...dialog.querySelectorAll('input:not([type="checkbox"]), select, .button')].filter(rendered);
  for (let i = 0; i < sized.length; i += 1) {
    for (let j = i + 1; j < sized.length; j += 1) {
      const a = sized[i].getBoundingClientRect();
      const b = sized[j].getBoundingClientRect();
      const sideBySide = Math.min(a.bottom, b.bottom) > Math.max(a.top, b.top) && (a.right <= b.left || b.right <= a.left);
      if (sideBySide && Math.abs(a.height - b.height) > 0.5) {
        ragged.push(nameOf(sized[i]) + ' ' + px(a.height) + ' px / ' + nameOf(sized[j]) + ' ' + px(b.height) + ' px');
      }
    }
  }

  // The first thing drawn after the given element in document order, outside it, that starts below
  // it. A row or a form is no thing: the fields in it are.
  const things = [...dialog.querySelectorAll('.field, .actions, .button, .text-button, p, summary, h3, section, dl')].filter(rendered);
  const nextBelow = (element) => {
    const bottom = element.getBoundingClientRect().bottom;
    return things.find((e) =>
      (element.compareDocumentPosition(e) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0 && !element.contains(e) &&
      e.getBoundingClientRect().top >= bottom - 0.5) ?? null;
  };
  const cramped = [];
  const stacked = [...dialog.querySelectorAll('.field, .actions, .button')].filter((e) => rendered(e) && e.parentElement.closest('.actions') === null);
  for (const control of stacked) {
    const next = nextBelow(control);
    if (next === null) continue;
    const gap = next.getBoundingClientRect().top - control.getBoundingClientRect().bottom;
    const fields = control.matches('.field') && next.matches('.field');
    const uneven = fields ? Math.abs(gap - stackGap) > 0.5 : gap < stackGap - 0.5;
    if (uneven) cramped.push(nameOf(control) + ': ' + px(gap) + ' px to ' + nameOf(next));
  }
  return { ragged, cramped };`;

describe('controls lined up in the tracker and update dialogs', () => {
  let app;

  before(async () => {
    app = await AppSession.start({ env: LOCALE });
    await app.waitReady();
  });

  after(async () => {
    await app?.stop();
  });

  // Measures the open dialog with every disclosure open at both sizes, and takes a screenshot in
  // each theme with `shown` in the middle of the dialog.
  const measure = async (what, dialog, shown) => {
    const found = {};
    await app.execute(`for (const details of document.querySelectorAll(arguments[0] + ' details')) details.open = true;`, [dialog]);
    for (const [width, height] of [
      [1100, 900],
      [360, 600],
    ]) {
      assert.deepEqual(await resizeWindow(app, width, height), { width, height });
      found[`${what} at ${width}x${height}`] = await app.execute(DIALOG_LAYOUT, [dialog, STACK_GAP]);
      await app.execute('document.querySelector(arguments[0])?.scrollIntoView({ block: "center" });', [shown]);
      for (const theme of ['light', 'dark']) {
        await app.execute('document.documentElement.dataset.theme = arguments[0];', [theme]);
        await screenshotWindow(app, join(screenshotDir(), `dialog-layout-${what.replaceAll(' ', '-')}-${theme}-${width}x${height}.png`));
      }
    }
    await resizeWindow(app, 1100, 900);
    return found;
  };

  const linedUp = (found) => Object.fromEntries(Object.keys(found).map((what) => [what, { ragged: [], cramped: [] }]));

  test('the tracker dialog: rows of even height, the design\'s gap below stacked controls', async () => {
    const found = {};
    await openTracker(app);
    await waitFor(async () => (await heading(app)) === 'Set up your tracker', { what: 'the setup form' });
    Object.assign(found, await measure('the setup form', DIALOG, `${DIALOG} form`));
    await closeTracker(app);

    await enableTracker(app, PASSPHRASE);
    await clickOn(app, `${DIALOG} button`, 'Add day');
    await fill(app, 'Weight (optional)', '72.4');
    await clickOn(app, `${DIALOG} button[type="submit"]`, 'Save day');
    await waitForMessage(app, 'Day saved.');
    Object.assign(found, await measure('the day list', DIALOG, `${DIALOG} details > .button`));
    await clickOn(app, `${DIALOG} button`, 'Add day');
    Object.assign(found, await measure('the day editor', DIALOG, `${DIALOG} .daily-weight`));
    await closeTracker(app);
    assert.deepEqual(found, linedUp(found));
  });

  test('the update dialog: the design\'s gap below its buttons', async () => {
    await clickOn(app, '.nav-button', 'Settings');
    await clickOn(app, '.settings-view button', 'Check for updates');
    await waitFor(() => app.execute('return document.querySelector("dialog.update-dialog")?.open === true;'), { what: 'the update dialog' });
    const found = await measure('the update dialog', 'dialog.update-dialog', 'dialog.update-dialog .actions');
    await clickOn(app, '.update-dialog .icon-button');
    assert.deepEqual(found, linedUp(found));
  });
});
