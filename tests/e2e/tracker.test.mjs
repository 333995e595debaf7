// End-to-end tests of the fasting tracker in the real window: set up with a passphrase, a day
// logged, locked and unlocked, "Reset clock" refused while records exist, a reload that locks,
// an encrypted backup saved and restored into a fresh data folder, and screenshots of the dialog.
// The native file dialogs answer one fixed path (--automation-dialog-file).
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { clickOn, resizeWindow, screenshotDir, screenshotWindow, setValue, textOf, textsOf } from './page_actions.mjs';
import { closeTracker, DIALOG, enableTracker, fill, heading, openSection, openTracker, unlockTracker, waitForMessage } from './tracker_dialog.mjs';
import { AppSession, visibleWindowOf, waitFor } from './webdriver.mjs';

const LOCALE = { TZ: 'Europe/Berlin', LANG: 'en_US.UTF-8' };
const PASSPHRASE = 'a quiet harbour at dawn';
const BACKUP_PASSPHRASE = 'lanterns over the river';

// Today's date in the zone the application runs in, as the date field shows it.
const today = () => new Intl.DateTimeFormat('en-CA', { timeZone: LOCALE.TZ }).format(new Date());

describe('the fasting tracker in the real window', () => {
  let files;
  let backupFile;
  let app;

  const days = () =>
    app.execute(`return [...document.querySelectorAll('${DIALOG} .daily-entry')].map((entry) =>
      [...entry.querySelectorAll('dd')].map((dd) => dd.textContent));`);
  // Whether some passphrase field of the dialog still holds text.
  const passphraseKept = () => app.execute(`return [...document.querySelectorAll('${DIALOG} input[type="password"]')].some((i) => i.value !== '');`);

  // The file commands answer only a window in front. Xvfb has no window manager, and an earlier
  // test file may have left the input focus on the root window: give it to window "main".
  const startApp = async () => {
    app = await AppSession.start({ env: LOCALE, args: [`--automation-dialog-file=${backupFile}`] });
    await app.waitReady();
    await promisify(execFile)('xdotool', ['windowfocus', '--sync', await visibleWindowOf(app.appPid())]);
    await waitFor(() => app.execute('return document.hasFocus();'), { what: 'window "main" to have the focus' });
  };

  before(async () => {
    files = mkdtempSync(join(tmpdir(), 'nimbrel-tracker-'));
    backupFile = join(files, 'tracker-backup.nimbrel');
    await startApp();
  });

  after(async () => {
    await app?.stop();
    if (files) rmSync(files, { recursive: true, force: true });
  });

  test('the tracker is set up with a passphrase and today is logged', async () => {
    await enableTracker(app, PASSPHRASE);
    assert.ok((await textOf(app, DIALOG)).includes('No days logged yet.'));

    await clickOn(app, `${DIALOG} button`, 'Add day');
    assert.equal(await app.execute(`return document.querySelector('${DIALOG} input[type="date"]').value;`), today());
    await fill(app, 'Weight (optional)', '72.4');
    await fill(app, 'Followed your fasting plan?', 'yes');
    await clickOn(app, `${DIALOG} button[type="submit"]`, 'Save day');
    await waitForMessage(app, 'Day saved.');
    assert.deepEqual(await days(), [['72.4 kg', 'Yes']]);
  });

  test('"Reset clock" is refused while the tracker holds records', async () => {
    await closeTracker(app);
    await clickOn(app, '.nav-button', 'Settings');
    if (!(await app.execute('return document.querySelector(".settings-view details.data-tools").open;'))) {
      await clickOn(app, '.settings-view details.data-tools > summary');
    }
    await clickOn(app, '.settings-view details.data-tools button', 'Reset clock');
    await waitFor(
      async () =>
        (await textOf(app, '.message')) ===
        'Delete your logs in Fasting tracker before resetting. If the tracker is unavailable, reset stays blocked to protect your records.',
      { what: 'the refusal' },
    );
    assert.equal(await app.execute('return [...document.querySelectorAll("dialog")].some((d) => d.open);'), false);
    await clickOn(app, '.nav-button', 'Clock');
  });

  test('a locked tracker shows nothing of the records, refuses a wrong passphrase and opens with the right one', async () => {
    await openTracker(app);
    await clickOn(app, `${DIALOG} button`, 'Lock tracker');
    await waitForMessage(app, 'Logs locked; unsaved forms cleared.');
    assert.equal(await heading(app), 'Unlock your tracker');
    assert.equal(await app.execute('return document.body.innerHTML.includes("72.4");'), false);

    await fill(app, 'Passphrase', 'not the passphrase at all');
    await clickOn(app, `${DIALOG} button[type="submit"]`, 'Unlock logs');
    await waitForMessage(app, 'That passphrase did not unlock the logs. Nothing was replaced.');
    assert.equal(await passphraseKept(), false);

    await unlockTracker(app, PASSPHRASE);
    assert.deepEqual(await days(), [['72.4 kg', 'Yes']]);
  });

  test('an encrypted backup is saved to the chosen file', async () => {
    await openSection(app, 'Backup and recovery');
    await openSection(app, 'Save encrypted backup');
    await fill(app, 'Backup passphrase', BACKUP_PASSPHRASE, 'Save encrypted backup');
    await fill(app, 'Repeat backup passphrase', BACKUP_PASSPHRASE, 'Save encrypted backup');
    await clickOn(app, `${DIALOG} button[type="submit"]`, 'Save encrypted backup');
    await waitForMessage(app, 'Backup saved. Keep its passphrase safe. Backup files do not expire automatically.');
    assert.ok(existsSync(backupFile));
    assert.equal(readFileSync(backupFile).subarray(0, 7).toString('latin1'), 'NBRLLOG');
    assert.equal(await passphraseKept(), false);
  });

  test('screenshots of the dialog in both themes at 1100x900 and at the 360x600 minimum', async () => {
    const dir = screenshotDir();
    for (const theme of ['light', 'dark']) {
      // The navigation folds away at the narrow size.
      await resizeWindow(app, 1100, 900);
      await closeTracker(app);
      await clickOn(app, '.nav-button', 'Settings');
      await setValue(app, '#theme', theme);
      await waitFor(() => app.execute('return document.documentElement.dataset.theme === arguments[0];', [theme]), { what: `the ${theme} theme` });
      await clickOn(app, '.nav-button', 'Clock');
      await openTracker(app);
      await waitFor(async () => (await days()).length === 1, { what: 'the unlocked tracker' });
      for (const [width, height] of [
        [1100, 900],
        [360, 600],
      ]) {
        assert.deepEqual(await resizeWindow(app, width, height), { width, height });
        // The dialog fits the window sideways, least of all at the minimum width.
        assert.equal(await app.execute(`return document.querySelector('${DIALOG}').scrollWidth <= innerWidth;`), true);
        const path = join(dir, `tracker-dialog-${theme}-${width}x${height}.png`);
        assert.deepEqual(await screenshotWindow(app, path), { width, height });
        console.log(`screenshot: ${path}`);
      }
    }
    await resizeWindow(app, 1100, 900);
  });

  test('reloading the page locks the tracker', async () => {
    // A lease of our own, taken the way the page takes one.
    const status = await app.invoke('logging_request', { request: JSON.stringify({ op: 'status' }) });
    assert.ok(status.ok, status.error);
    const unlocked = await app.invoke('logging_request', {
      request: JSON.stringify({ op: 'unlock', expected: status.value.revision, secret: PASSPHRASE }),
    });
    assert.ok(unlocked.ok, unlocked.error);
    const touch = () => app.invoke('logging_request', { request: JSON.stringify({ op: 'touch', lease: unlocked.value.lease }) });
    assert.equal((await touch()).ok, true);

    await app.command('POST', '/refresh', {});
    await app.waitReady();
    assert.deepEqual(await touch(), { ok: false, error: 'locked' });
    await openTracker(app);
    await waitFor(async () => (await heading(app)) === 'Unlock your tracker', { what: 'the unlock form' });
  });

  test('the backup restores into a fresh data folder', async () => {
    await app.stop();
    await startApp();
    await enableTracker(app, PASSPHRASE);

    await openSection(app, 'Backup and recovery');
    await clickOn(app, `${DIALOG} button`, 'Choose encrypted backup');
    await waitForMessage(app, 'Backup selected. Unlock or set up logging to preview it.');
    await openSection(app, 'Preview encrypted backup');
    await fill(app, 'Backup passphrase', BACKUP_PASSPHRASE, 'Preview encrypted backup');
    await clickOn(app, `${DIALOG} button[type="submit"]`, 'Preview encrypted backup');
    await waitForMessage(app, 'Backup verified. Review before replacing your logs.');
    assert.ok((await textsOf(app, `${DIALOG} p`)).includes('Replaces your tracker with 1 entry. Skips 0 expired records. Clock settings are kept.'));
    await clickOn(app, `${DIALOG} button`, 'Replace local logs from backup');
    await waitForMessage(app, 'Local logs replaced from the encrypted backup. Clock settings are unchanged.');
    assert.deepEqual(await days(), [['72.4 kg', 'Yes']]);
  });
});
