// End-to-end tests of the setup dialog, the settings view and cited publications in the real
// window. The browser is a test handler for https links, registered in a temporary data folder,
// that records each address it is asked to open.
import assert from 'node:assert/strict';
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { AppSession, waitFor } from './webdriver.mjs';

function httpsRecorder() {
  const root = mkdtempSync(join(tmpdir(), 'nimbrel-opener-'));
  const applications = join(root, 'share', 'applications');
  mkdirSync(applications, { recursive: true });
  const log = join(root, 'opened.txt');
  const script = join(root, 'record-url.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(script, 0o755);
  writeFileSync(
    join(applications, 'nimbrel-test-url.desktop'),
    `[Desktop Entry]\nType=Application\nName=Record URL\nExec=${script} %u\nMimeType=x-scheme-handler/https;\nNoDisplay=true\n`,
  );
  writeFileSync(join(applications, 'mimeapps.list'), '[Default Applications]\nx-scheme-handler/https=nimbrel-test-url.desktop\n');
  const opened = () => {
    try {
      return readFileSync(log, 'utf8').split('\n').filter(Boolean);
    } catch {
      return [];
    }
  };
  return { root, dataDir: join(root, 'share'), opened };
}

describe('setup, settings and publications in the real window', () => {
  let app;
  let recorder;

  const click = (selector, text) =>
    app.execute(
      `const [selector, text] = arguments;
       const found = [...document.querySelectorAll(selector)].find((e) => text === null || e.textContent.includes(text));
       if (!found) throw new Error('nothing matches ' + selector + ' ' + text);
       found.click();`,
      [selector, text ?? null],
    );
  const preferences = async () => (await app.invoke('read_state')).value.data?.preferences ?? null;

  before(async () => {
    recorder = httpsRecorder();
    const dataDirs = process.env.XDG_DATA_DIRS || '/usr/local/share:/usr/share';
    app = await AppSession.start({ env: { TZ: 'Europe/Berlin', XDG_DATA_DIRS: `${recorder.dataDir}:${dataDirs}` } });
    await app.waitReady();
  });

  after(async () => {
    await app?.stop();
    if (recorder) rmSync(recorder.root, { recursive: true, force: true });
  });

  test('choosing 16:8 in the setup dialog and applying it stores the window', async () => {
    await click('[data-action="edit"]');
    await waitFor(() => app.execute('return document.querySelector("dialog.setup-dialog")?.open === true;'), { what: 'the setup dialog' });
    await click('.setup-dialog .preset', '16:8');
    assert.equal(
      await app.execute('return document.querySelector(".schedule-preview").textContent;'),
      'Eat 09:00\u201317:00. 8h eating \u00b7 16h fasting each day.',
    );
    await click('.setup-dialog button[type="submit"]');
    const schedule = await waitFor(async () => (await preferences())?.schedule, { what: 'the stored schedule' });
    assert.deepEqual(schedule, {
      eatingEnd: '17:00',
      eatingStart: '09:00',
      enabled: true,
      schemaVersion: 1,
      timeZonePolicy: 'follow-device',
    });
    await waitFor(() => app.execute('return document.querySelector("dialog.setup-dialog") === null;'), { what: 'the dialog to close' });
  });

  test('a cited publication opens exactly the DOI resolver address in the browser', async () => {
    await click('[data-action="edit"]');
    await click('.setup-dialog .preset', '20:4');
    await click('.setup-dialog .research-panel a.research-link');
    const opened = await waitFor(() => recorder.opened()[0], { what: 'the browser to be asked' });
    assert.equal(opened, 'https://doi.org/10.1016/j.cmet.2020.06.018');
    assert.equal(await app.execute('return document.querySelectorAll(".setup-dialog .research-panel p.error").length;'), 0);
    await click('.setup-dialog .actions button', 'Cancel');
  });

  test('the settings view changes the theme and the time format', async () => {
    await click('.nav-button', 'Settings');
    await app.execute(`const theme = document.getElementById('theme'); theme.value = 'dark'; theme.dispatchEvent(new Event('change'));`);
    await waitFor(async () => (await preferences())?.display.theme === 'dark', { what: 'the stored theme' });
    await app.execute(`const format = document.getElementById('format'); format.value = '24-hour'; format.dispatchEvent(new Event('change'));`);
    const display = await waitFor(async () => {
      const stored = await preferences();
      return stored?.display.timeFormat === '24-hour' && stored.display;
    }, { what: 'the stored time format' });
    assert.deepEqual(display, { theme: 'dark', timeFormat: '24-hour' });
    assert.equal(await app.execute('return document.documentElement.dataset.theme;'), 'dark');
  });

  test('Reset clock returns to the example schedule', async () => {
    await click('.settings-view button', 'Reset clock');
    await waitFor(() => app.execute('return [...document.querySelectorAll("dialog button")].some((b) => b.textContent === "Delete and reset");'), {
      what: 'the reset confirmation',
    });
    await click('dialog button', 'Delete and reset');
    await waitFor(async () => (await app.invoke('read_state')).value.data === null, { what: 'the cleared clock' });
    await waitFor(() => app.execute('return document.querySelector(".status-line")?.textContent === "Changes save automatically.";'), {
      what: 'the session-only saving line',
    });
    assert.equal(await app.execute('return document.documentElement.dataset.theme;'), 'system');
    assert.deepEqual((await app.invoke('desktop_options')).value, { autostart: false, background: false, notifications: false });
  });
});
