// End-to-end tests of settings backups in the real window: a backup saved from the settings view,
// restored after the review, and files that cannot be restored. WebDriver cannot reach the native
// file dialogs, so the application runs with --automation-dialog-file, which makes both dialogs
// answer one fixed path.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { clickOn, setWindowInSetupDialog, storedPreferences, textOf } from './page_actions.mjs';
import { AppSession, appPath, isolatedEnv, removeRunFolders, waitFor } from './webdriver.mjs';

const LOCALE = { TZ: 'Europe/Berlin', LANG: 'en_US.UTF-8' };

describe('settings backups in the real window', () => {
  let files;
  let backupFile;
  let app;

  const message = () => textOf(app, '.message');
  const waitForMessage = (text) => waitFor(async () => (await message()) === text, { what: `the message "${text}"` });
  const storedWindow = async () => {
    const schedule = (await storedPreferences(app))?.schedule;
    return schedule && `${schedule.eatingStart}-${schedule.eatingEnd}`;
  };
  // The backup tools sit in a closed disclosure of the settings view.
  const backupTool = async (label) => {
    await clickOn(app, '.nav-button', 'Settings');
    if (!(await app.execute('return document.querySelector(".settings-view details.data-tools").open;'))) {
      await clickOn(app, '.settings-view details.data-tools > summary');
    }
    await clickOn(app, '.settings-view details.data-tools button', label);
  };
  const reviewDialog = () =>
    app.execute(`const dialog = [...document.querySelectorAll('dialog')].find((d) => d.open && d.querySelector('h2')?.textContent === 'Review backup');
      return dialog ? [...dialog.querySelectorAll('p')].map((p) => p.textContent) : null;`);

  before(async () => {
    files = mkdtempSync(join(tmpdir(), 'nimbrel-backup-'));
    backupFile = join(files, 'nimbrel-backup.json');
    app = await AppSession.start({ env: LOCALE, args: [`--automation-dialog-file=${backupFile}`] });
    await app.waitReady();
  });

  after(async () => {
    await app?.stop();
    if (files) rmSync(files, { recursive: true, force: true });
  });

  test('Save backup writes the settings to the chosen file', async () => {
    await setWindowInSetupDialog(app, '07:00', '15:00');
    await backupTool('Save backup');
    await waitForMessage('Backup file saved.');
    const text = readFileSync(backupFile, 'utf8');
    const backup = JSON.parse(text);
    // Written as the page wrote it: indented by two spaces.
    assert.equal(text, JSON.stringify(backup, null, 2));
    assert.equal(backup.format, 'nimbrel-backup');
    assert.equal(backup.kind, 'settings');
    assert.equal(backup.schemaVersion, 1);
    assert.equal('sessions' in backup, false);
    assert.deepEqual(backup.settings.schedule, {
      schemaVersion: 1,
      eatingStart: '07:00',
      eatingEnd: '15:00',
      timeZonePolicy: 'follow-device',
      enabled: true,
    });
  });

  test('restoring the file shows the review, and Replace with backup replaces the window', async () => {
    await clickOn(app, '.nav-button', 'Clock');
    await setWindowInSetupDialog(app, '12:00', '20:00');

    await backupTool('Restore backup');
    const review = await waitFor(reviewDialog, { what: 'the "Review backup" dialog' });
    assert.deepEqual(review, [
      'Daily window: 07:00\u201315:00. Running.',
      'Replaces your schedule, display, and sound settings. Your analytics and history choices stay the same. End or discard any active recording first.',
    ]);
    // Cancel first: nothing changes.
    await clickOn(app, 'dialog .actions button', 'Cancel');
    await waitFor(async () => (await reviewDialog()) === null, { what: 'the review to close' });
    assert.equal(await storedWindow(), '12:00-20:00');

    await backupTool('Restore backup');
    await waitFor(reviewDialog, { what: 'the "Review backup" dialog' });
    await clickOn(app, 'dialog .actions button', 'Replace with backup');
    await waitForMessage('Backup restored.');
    assert.equal(await reviewDialog(), null);
    assert.equal(await storedWindow(), '07:00-15:00');

    await clickOn(app, '.nav-button', 'Clock');
    await waitFor(async () => (await textOf(app, '.clock-view .window-times')) === '7:00 AM \u2014 3:00 PM', {
      what: 'the restored window in the clock view',
    });
    assert.equal(await textOf(app, '.clock-view .eyebrow'), 'YOUR DAILY WINDOW');
    assert.equal(await textOf(app, '.clock-view .window-duration'), '8h eating \u00b7 16h fasting');
  });

  test('a file that cannot be restored says why and changes nothing', async () => {
    const backup = JSON.parse(readFileSync(backupFile, 'utf8'));
    // Consecutive messages differ, so each case waits for its own.
    const cases = [
      { contents: 'not a backup', shown: 'Cannot restore this file: invalid format. Nothing changed.' },
      { contents: JSON.stringify({ ...backup, schemaVersion: 2 }), shown: 'Cannot restore this file: unsupported version. Nothing changed.' },
      { contents: JSON.stringify({ ...backup, createdAtMs: Date.now() + 86_400_000 }), shown: 'Cannot restore this file: invalid time. Nothing changed.' },
      // Over the 1 MiB limit, the file is refused as it is read.
      { contents: ' '.repeat(1_048_577), shown: 'Cannot open this file. Choose a settings backup smaller than 1 MB.' },
      { contents: JSON.stringify({ ...backup, kind: 'settings-and-history', sessions: [] }), shown: 'Enable history before restoring this backup. Nothing changed.' },
    ];
    for (const { contents, shown } of cases) {
      writeFileSync(backupFile, contents);
      await backupTool('Restore backup');
      await waitForMessage(shown);
      assert.equal(await reviewDialog(), null, shown);
      assert.equal(await storedWindow(), '07:00-15:00', shown);
    }
  });
});

describe('the automation dialog file', () => {
  const refusals = [
    { args: ['--automation-dialog-file=/tmp/backup.json'], reason: '--automation-dialog-file needs --automation' },
    { args: ['--automation', '--automation-dialog-file='], reason: '--automation-dialog-file needs a path' },
  ];
  for (const { args, reason } of refusals) {
    test(`${args.join(' ')} is refused before start-up`, async () => {
      const { root, env } = isolatedEnv();
      try {
        // In its own folder, so nothing it leaves behind lands in the work tree.
        const child = spawn(appPath(), args, { env, cwd: root, stdio: ['ignore', 'ignore', 'pipe'] });
        let stderr = '';
        child.stderr.on('data', (chunk) => {
          stderr += chunk;
        });
        const ended = await new Promise((resolve) => child.once('close', (code, signal) => resolve({ code, signal })));
        assert.deepEqual(ended, { code: 1, signal: null }, stderr);
        assert.ok(stderr.includes(`application could not start: ${reason}`), stderr);
      } finally {
        await removeRunFolders(root);
      }
    });
  }
});
