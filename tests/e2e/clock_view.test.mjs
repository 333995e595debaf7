// End-to-end tests of the clock view in the real window: the example schedule of a first start,
// a window set in the setup dialog and kept over a restart, the dark theme, and screenshots at the
// usual and at the minimum window size. The zone and the language are fixed, so the texts are too.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { clickOn, resizeWindow, screenshotDir, screenshotWindow, setValue, setWindowInSetupDialog, storedPreferences, textOf, textsOf } from './page_actions.mjs';
import { AppSession, isolatedEnv, removeRunFolders, waitFor } from './webdriver.mjs';

const LOCALE = { TZ: 'Europe/Berlin', LANG: 'en_US.UTF-8' };
const DARK_BACKGROUND = 'rgb(19, 31, 40)';
const LIGHT_BACKGROUND = 'rgb(247, 246, 242)';

// The texts of the clock view, one entry per part a person reads.
function clockTexts(app) {
  return app.execute(`const text = (selector) => document.querySelector('.clock-view ' + selector)?.textContent ?? null;
    return {
      eyebrow: text('.eyebrow'),
      exampleNote: text('.example-note'),
      times: text('.window-times'),
      duration: text('.window-duration'),
      phase: text('.phase-label'),
      countdown: text('.countdown'),
      countdownSub: text('.countdown-sub'),
      nextLabel: text('.next-change .muted'),
      nextTime: text('.next-time'),
      zone: text('.zone-label'),
      actions: [...document.querySelectorAll('.clock-view .clock-actions button')].map((b) => b.textContent),
      example: document.querySelector('.clock-view').classList.contains('is-example'),
    };`);
}

const theme = (app) =>
  app.execute('return { attribute: document.documentElement.dataset.theme, background: getComputedStyle(document.body).backgroundColor };');

describe('the clock view in the real window', () => {
  let folders;
  let app;

  // A restart: the running application ends and a new one starts on the same XDG folders.
  const restart = async () => {
    await app?.stop();
    app = await AppSession.start({ folders });
    await app.waitReady();
  };

  before(async () => {
    folders = isolatedEnv(LOCALE);
    await restart();
  });

  after(async () => {
    await app?.stop();
    if (folders) await removeRunFolders(folders.root);
  });

  test('a first start shows the example schedule', async () => {
    assert.equal(await storedPreferences(app), null);
    const texts = await clockTexts(app);
    assert.deepEqual(texts, {
      eyebrow: 'EXAMPLE SCHEDULE',
      exampleNote: 'Example only. Set your own times to begin.',
      times: '9:00 AM \u2014 7:00 PM',
      duration: '10h eating \u00b7 14h fasting',
      phase: 'Example only',
      countdown: '24 hours',
      countdownSub: 'A daily window, your way',
      nextLabel: 'Start with your own times',
      nextTime: 'What fits your day?',
      zone: 'Europe/Berlin \u00b7 follows your device',
      actions: ['Set my window'],
      example: true,
    });
    assert.match(await textOf(app, '.clock-view .current-time'), /^Now \d{1,2}:\d{2} (AM|PM)$/);
    // The dial: the example band from 09:00 to 19:00 (600 minutes, so the short arc), 24 ticks and
    // the hour labels of a 12-hour English locale.
    assert.match(await app.execute('return document.querySelector(".dial-eating").getAttribute("d");'), / A 184 184 0 0 1 /);
    assert.equal(await app.execute('return document.querySelectorAll(".dial-tick").length;'), 24);
    assert.deepEqual(await textsOf(app, '.dial-label'), ['12 AM', '3 AM', '6 AM', '9 AM', '12 PM', '3 PM', '6 PM', '9 PM']);
    assert.deepEqual(await theme(app), { attribute: 'system', background: LIGHT_BACKGROUND });
  });

  test('a window set in the setup dialog shows as YOUR DAILY WINDOW', async () => {
    await setWindowInSetupDialog(app, '10:30', '18:30');
    await waitFor(async () => (await textOf(app, '.clock-view .eyebrow')) === 'YOUR DAILY WINDOW', { what: 'the stored window on screen' });
    const texts = await clockTexts(app);
    assert.equal(texts.exampleNote, null);
    assert.equal(texts.example, false);
    assert.equal(texts.times, '10:30 AM \u2014 6:30 PM');
    assert.equal(texts.duration, '8h eating \u00b7 16h fasting');
    assert.deepEqual(texts.actions, ['Edit window', 'Pause schedule']);
    // Which phase runs depends on the hour of the run; each must read consistently.
    const eating = texts.phase === 'Scheduled eating window';
    assert.equal(texts.phase, eating ? 'Scheduled eating window' : 'Scheduled fasting window');
    assert.equal(texts.nextLabel, eating ? 'Fasting window starts' : 'Eating window starts');
    assert.match(texts.nextTime, eating ? /^6:30 PM$/ : /^10:30 AM( tomorrow)?$/);
    assert.equal(texts.countdownSub, `${eating ? 'Fasting' : 'Eating'} starts at ${texts.nextTime}`);
    assert.match(texts.countdown, /^(\d+h( \d+m)?|\d+m)$/);
  });

  test('the window survives a restart with the same folders', async () => {
    await restart();
    const texts = await clockTexts(app);
    assert.equal(texts.eyebrow, 'YOUR DAILY WINDOW');
    assert.equal(texts.times, '10:30 AM \u2014 6:30 PM');
    assert.deepEqual(texts.actions, ['Edit window', 'Pause schedule']);
  });

  test('the dark theme chosen in the settings view applies, also after a restart', async () => {
    await clickOn(app, '.nav-button', 'Settings');
    await setValue(app, '#theme', 'dark');
    await waitFor(async () => (await storedPreferences(app))?.display.theme === 'dark', { what: 'the stored theme' });
    assert.deepEqual(await theme(app), { attribute: 'dark', background: DARK_BACKGROUND });
    await restart();
    assert.deepEqual(await theme(app), { attribute: 'dark', background: DARK_BACKGROUND });
    assert.equal(await textOf(app, '.clock-view .eyebrow'), 'YOUR DAILY WINDOW');
  });

  test('screenshots of the clock view at 1100x900 and at the 360x600 minimum', async () => {
    const dir = screenshotDir();
    for (const [name, background] of [
      ['dark', DARK_BACKGROUND],
      ['light', LIGHT_BACKGROUND],
    ]) {
      if (name === 'light') {
        await clickOn(app, '.nav-button', 'Settings');
        await setValue(app, '#theme', 'light');
        await waitFor(async () => (await theme(app)).background === background, { what: 'the light theme' });
        await clickOn(app, '.nav-button', 'Clock');
      }
      await waitFor(() => app.execute('return document.querySelector(".clock-view") !== null;'), { what: 'the clock view' });
      for (const [width, height] of [
        [1100, 900],
        [360, 600],
      ]) {
        assert.deepEqual(await resizeWindow(app, width, height), { width, height });
        // Nothing may stick out sideways, least of all at the minimum width.
        assert.equal(await app.execute('return document.documentElement.scrollWidth <= innerWidth;'), true);
        const path = join(dir, `clock-view-${name}-${width}x${height}.png`);
        assert.deepEqual(await screenshotWindow(app, path), { width, height });
        console.log(`screenshot: ${path}`);
      }
    }
    // Smaller than the minimum is refused by the window itself.
    assert.deepEqual(await resizeWindow(app, 200, 200), { width: 360, height: 600 });
  });
});
