// End-to-end update in the real window: a copy installed with `cmake --install` checks the loopback
// HTTPS server, downloads the next release's signed package, installs it over its own bundle and
// restarts into it.
//
// The installed executable is replaced by a test build of this release that asks the server the
// environment names (the shipped one only asks the build's server); the package holds a test
// build of the next release. The application is started here, not by a driver, with its
// automation server at a known address: the restart replaces the program in the same process,
// which ends the first WebDriver session with the old page, and a second driver connects to the
// new program at the same address.
import assert from 'node:assert/strict';
import { execFile, execFileSync, spawn } from 'node:child_process';
import { chmodSync, copyFileSync, cpSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';

import { clickOn, textOf } from './page_actions.mjs';
import { sourceDir, startServer } from './update_server.mjs';
import { AppSession, freePort, isolatedEnv, removeRunFolders, visibleWindowOf, waitFor } from './webdriver.mjs';

const run = promisify(execFile);

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} must be set (see run.sh)`);
  return value;
}

const versionOf = (program) => execFileSync(program, ['--version'], { encoding: 'utf8' }).trim().replace(/^Nimbrel /, '');

// The <string> after <key>CFBundleShortVersionString</key>.
const plistVersion = (plist) => /<key>CFBundleShortVersionString<\/key>\s*<string>([^<]*)<\/string>/.exec(readFileSync(plist, 'utf8'))?.[1];

describe('an installed copy updates itself', () => {
  let work;
  let prefix;
  let server;
  let app;
  let folders;
  const sessions = [];
  let current;
  let next;

  const bundle = () => join(prefix, 'lib', 'nimbrel', 'Nimbrel.app');

  before(async () => {
    const currentApp = required('NIMBREL_UPDATE_CURRENT_APP');
    const nextApp = required('NIMBREL_UPDATE_NEXT_APP');
    current = versionOf(currentApp);
    next = versionOf(nextApp);
    assert.notEqual(current, next);
    work = mkdtempSync(join(tmpdir(), 'nimbrel-e2e-update-'));

    // The installed application, running the test build of this release.
    prefix = join(work, 'prefix');
    execFileSync('cmake', ['--install', required('NIMBREL_BUILD_DIR'), '--prefix', prefix, '--component', 'nimbrel'], { stdio: 'ignore' });
    const installed = join(bundle(), 'Contents', 'MacOS', 'nimbrel-desktop');
    copyFileSync(currentApp, installed);
    chmodSync(installed, 0o755);
    assert.equal(plistVersion(join(bundle(), 'Contents', 'Info.plist')), current);

    // The next release: the same bundle with the next build and its version, packed and signed
    // as a release is, with a key made for this run.
    const nextPrefix = join(work, 'next');
    const nextBundle = join(nextPrefix, 'lib', 'nimbrel', 'Nimbrel.app');
    mkdirSync(dirname(nextBundle), { recursive: true });
    cpSync(bundle(), nextBundle, { recursive: true });
    copyFileSync(nextApp, join(nextBundle, 'Contents', 'MacOS', 'nimbrel-desktop'));
    const nextPlist = join(nextBundle, 'Contents', 'Info.plist');
    writeFileSync(nextPlist, readFileSync(nextPlist, 'utf8').replaceAll(`<string>${current}</string>`, `<string>${next}</string>`));
    assert.equal(plistVersion(nextPlist), next);
    execFileSync('bash', [join(sourceDir, 'tests/support/make_test_ca.sh'), work]);
    execFileSync('minisign', ['-G', '-W', '-p', join(work, 'key.pub'), '-s', join(work, 'key.sec')], { stdio: 'ignore' });
    execFileSync(join(sourceDir, 'scripts/package-update.sh'), [nextPrefix, work, join(work, 'key.sec')], { stdio: 'ignore' });
    const packageName = `Nimbrel-${next}-linux-x86_64.app.tar.gz`;

    const packagePath = `/downloads/${packageName}`;
    server = startServer(work, { '/updates/stable.json': { bodyFile: 'manifest.json' }, [packagePath]: { bodyFile: packageName } });
    const port = await server.port;
    writeFileSync(join(work, 'manifest.json'), JSON.stringify({
      version: next,
      notes: 'The next release',
      pub_date: '2026-12-01T00:00:00Z',
      platforms: {
        'linux-x86_64': { url: `https://127.0.0.1:${port}${packagePath}`, signature: readFileSync(join(work, `${packageName}.minisig`), 'utf8') },
      },
    }));

    // Started through bin/nimbrel, as a menu entry starts it.
    folders = isolatedEnv({
      TZ: 'Europe/Berlin',
      WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${await freePort()}`,
      NIMBREL_TEST_UPDATE_ENDPOINT: `https://127.0.0.1:${port}/updates/stable.json`,
      NIMBREL_TEST_UPDATE_CA_FILE: join(work, 'ca.crt'),
      NIMBREL_TEST_UPDATE_PUBLIC_KEY: readFileSync(join(work, 'key.pub')).toString('base64'),
    });
    const child = spawn(join(prefix, 'bin', 'nimbrel'), ['--automation'], { env: folders.env, stdio: ['ignore', 'ignore', 'inherit'] });
    app = { child, exited: new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal }))) };
  });

  after(async () => {
    for (const session of sessions) await session.stop();
    if (app && app.child.exitCode === null && app.child.signalCode === null) {
      app.child.kill('SIGTERM');
      const ended = await Promise.race([app.exited, new Promise((resolve) => setTimeout(resolve, 10_000, null))]);
      if (ended === null) {
        app.child.kill('SIGKILL');
        await app.exited;
      }
    }
    server?.stop();
    if (folders) await removeRunFolders(folders.root);
    if (work) rmSync(work, { recursive: true, force: true });
  });

  const attach = async () => {
    const session = await AppSession.attach(folders.env.WEBKIT_INSPECTOR_SERVER);
    sessions.push(session);
    await session.waitReady();
    return session;
  };

  const openUpdateDialog = async (session) => {
    await clickOn(session, '.nav-button', 'Settings');
    await clickOn(session, '.settings-view button', 'Check for updates');
    await waitFor(() => session.execute('return document.querySelector("dialog.update-dialog")?.open === true;'), { what: 'the update dialog' });
  };

  const status = (session) => textOf(session, '.update-dialog [role="status"]');

  test('from the update dialog, and restarts into the new version', async () => {
    const pid = app.child.pid;
    const first = await attach();
    // Installing needs window "main" in front. Xvfb runs no window manager: the window gets the
    // focus it asks for, but an earlier test may have left it on the root window.
    await run('xdotool', ['windowfocus', '--sync', await visibleWindowOf(pid)]);
    await waitFor(() => first.execute('return document.hasFocus();'), { what: 'window "main" to have the focus' });

    await openUpdateDialog(first);
    assert.equal(await textOf(first, '.update-dialog p.small.muted'), `Version ${current}`);
    await waitFor(async () => (await status(first)) === `Version ${next} is available.`, { what: 'the release to be found' });
    await clickOn(first, '.update-dialog button', 'Download update');
    await waitFor(async () => (await status(first)) === 'Ready to install.', { what: 'the download to be verified', timeoutMs: 60_000 });
    await clickOn(first, '.update-dialog button', 'Install and restart');

    // The restart replaces the program in the same process: the old page and its session go.
    await waitFor(
      () => first.execute('return true;').then(() => false, () => true),
      { what: 'the first session to end with the old program', timeoutMs: 60_000 },
    );
    const second = await attach();
    assert.equal(app.child.exitCode, null, 'the application ended instead of restarting');
    assert.equal(app.child.pid, pid);
    // The old program's file went with the old bundle: the process runs the installed one anew.
    assert.equal(readlinkSync(`/proc/${pid}/exe`), join(bundle(), 'Contents', 'MacOS', 'nimbrel-desktop'));

    await openUpdateDialog(second);
    assert.equal(await textOf(second, '.update-dialog p.small.muted'), `Version ${next}`);
    // The dialog checks on opening: the running version is now the newest.
    await waitFor(async () => (await status(second)) === 'You\u2019re up to date.', { what: 'the check to find nothing newer' });

    // On disk: the next release's bundle in place, no staging folder left beside it.
    assert.equal(plistVersion(join(bundle(), 'Contents', 'Info.plist')), next);
    assert.deepEqual(readFileSync(join(bundle(), 'Contents', 'MacOS', 'nimbrel-desktop')), readFileSync(required('NIMBREL_UPDATE_NEXT_APP')));
    assert.deepEqual(readdirSync(dirname(bundle())), ['Nimbrel.app']);
  });
});
