// Keyboard focus in the update dialog with a release found, its notes open: every control comes
// into view with its focus ring.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { checkFocusInEveryLook } from './dialog_focus.mjs';
import { clickOn } from './page_actions.mjs';
import { sourceDir, startServer } from './update_server.mjs';
import { AppSession, waitFor } from './webdriver.mjs';

const LOCALE = { TZ: 'Europe/Berlin', LANG: 'en_US.UTF-8' };

describe('keyboard focus in the update dialog', () => {
  let work;
  let server;
  let app;

  before(async () => {
    // A test build of this release, told of the next by a loopback server, with release notes
    // long enough to make the dialog scroll.
    const next = execFileSync(process.env.NIMBREL_UPDATE_NEXT_APP, ['--version'], { encoding: 'utf8' }).trim().replace(/^Nimbrel /, '');
    work = mkdtempSync(join(tmpdir(), 'nimbrel-e2e-focus-'));
    execFileSync('bash', [join(sourceDir, 'tests/support/make_test_ca.sh'), work]);
    server = startServer(work, { '/updates/stable.json': { bodyFile: 'manifest.json' } });
    const port = await server.port;
    const notes = Array.from({ length: 12 }, (_, i) => `- Change ${i + 1}: the clock keeps its window through a restart.`).join('\n');
    writeFileSync(join(work, 'manifest.json'), JSON.stringify({
      version: next,
      notes,
      pub_date: '2026-12-01T00:00:00Z',
      platforms: { 'linux-x86_64': { url: `https://127.0.0.1:${port}/downloads/Nimbrel-${next}-linux-x86_64.app.tar.gz`, signature: 'checked only once downloaded' } },
    }));
    app = await AppSession.start({
      binary: process.env.NIMBREL_UPDATE_CURRENT_APP,
      env: {
        ...LOCALE,
        NIMBREL_TEST_UPDATE_ENDPOINT: `https://127.0.0.1:${port}/updates/stable.json`,
        NIMBREL_TEST_UPDATE_CA_FILE: join(work, 'ca.crt'),
      },
    });
    await app.waitReady();
  });

  after(async () => {
    await app?.stop();
    server?.stop();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  test('a release found: every control comes into view with its focus ring', async () => {
    await checkFocusInEveryLook(app, {
      dialog: 'dialog.update-dialog',
      what: 'update',
      open: async () => {
        await clickOn(app, '.nav-button', 'Settings');
        await clickOn(app, '.settings-view button', 'Check for updates');
        await waitFor(() => app.execute('return document.querySelector("dialog.update-dialog details") !== null;'), { what: 'the release notes' });
      },
      close: () => clickOn(app, '.update-dialog button', 'Later'),
    });
  });
});
