// End-to-end tests of the desktop's keyboard conventions and text scaling in the real window.
// Keys go through the X server (XTEST, as a keyboard would send them), so they meet the window's
// own key handling before the page.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { AppSession, isolatedEnv, launchApp, removeRunFolders, visibleWindowOf, waitFor } from './webdriver.mjs';

const run = promisify(execFile);

async function pressKeys(window, keys) {
  // Xvfb runs no window manager: the window gets the focus it asks for.
  await run('xdotool', ['windowfocus', '--sync', window]);
  await run('xdotool', ['key', '--clearmodifiers', keys]);
}

const hasVisibleWindow = (pid) =>
  run('xdotool', ['search', '--all', '--onlyvisible', '--pid', String(pid), '--name', '^Nimbrel$']).then(
    ({ stdout }) => stdout.trim() !== '',
    () => false, // xdotool exits 1 when nothing matches
  );

describe('keyboard conventions', () => {
  test('Ctrl+Q quits: the process ends with status 0', async () => {
    const { root, env } = isolatedEnv();
    const app = launchApp(env);
    try {
      await pressKeys(await visibleWindowOf(app.child.pid), 'ctrl+q');
      const gaveUp = sleep(20_000, undefined, { ref: false }).then(() => 'still running');
      assert.deepEqual(await Promise.race([app.exited, gaveUp]), { code: 0, signal: null });
    } finally {
      if (app.child.exitCode === null && app.child.signalCode === null) app.child.kill('SIGKILL');
      await removeRunFolders(root);
    }
  });

  test('Ctrl+W closes window "main" as its close button does: with the background option on it hides', async () => {
    const app = await AppSession.start();
    try {
      await app.waitReady();
      const options = { background: true, notifications: false, autostart: false };
      assert.deepEqual(await app.invoke('set_desktop_options', { options }), { ok: true, value: null });
      const pid = app.appPid();
      await pressKeys(await visibleWindowOf(pid), 'ctrl+w');
      await waitFor(async () => !(await hasVisibleWindow(pid)), { what: 'window "main" to hide' });
      // Still running, the page still answering.
      assert.equal(await app.execute('return document.documentElement.dataset.ready;'), 'true');
      assert.deepEqual(await app.invoke('desktop_options'), { ok: true, value: options });
    } finally {
      await app.stop();
    }
  });
});

describe('text scaling', () => {
  // Rendered size of a 10 px text, in screen pixels: its box in CSS pixels times the page's zoom
  // (the view's width in screen pixels over its width in CSS pixels).
  const tenPixelText = async (app, window) => {
    const { width } = await windowSize(window);
    const page = await app.execute(`
      const text = document.createElement('span');
      text.style.cssText = 'position: absolute; font: 10px/1 sans-serif;';
      text.textContent = 'Hxg';
      document.body.append(text);
      const height = text.getBoundingClientRect().height;
      text.remove();
      return { height, innerWidth };`);
    const zoom = width / page.innerWidth;
    return { zoom, height: page.height * zoom };
  };
  const windowSize = async (window) => {
    const { stdout } = await run('xdotool', ['getwindowgeometry', '--shell', window]);
    return { width: Number(/WIDTH=(\d+)/.exec(stdout)[1]) };
  };

  test('the page follows the desktop text scaling factor, applied once', async () => {
    // An XSETTINGS manager publishes the font DPI as GNOME does for "Large Text" (1.25 here).
    const folders = isolatedEnv();
    const settings = join(folders.root, 'xsettings.conf');
    writeFileSync(settings, `Xft/DPI ${120 * 1024}\n`);
    const manager = spawn('xsettingsd', ['-c', settings], { stdio: ['ignore', 'ignore', 'pipe'] });
    const managerEnded = new Promise((resolve) => manager.once('exit', resolve));
    let said = '';
    manager.stderr.on('data', (chunk) => {
      said += chunk;
    });
    let app;
    try {
      // GTK reads the settings once it starts: only after the manager owns the display's settings.
      await waitFor(() => said.includes('Took ownership of selection'), { what: 'the settings manager' });
      app = await AppSession.start({ folders });
      await app.waitReady();
      const window = await visibleWindowOf(app.appPid());
      const large = await tenPixelText(app, window);
      assert.ok(Math.abs(large.zoom - 1.25) < 0.01, `zoom ${large.zoom}`);
      assert.ok(large.height >= 11.5 && large.height <= 13.5, `10 px text ${large.height} px high`);
      // Back to scale 1 while running.
      writeFileSync(settings, `Xft/DPI ${96 * 1024}\n`);
      manager.kill('SIGHUP');
      await waitFor(async () => Math.abs((await tenPixelText(app, window)).zoom - 1) < 0.01, { what: 'scale 1' });
      const normal = await tenPixelText(app, window);
      assert.ok(normal.height >= 9.5 && normal.height <= 10.5, `10 px text ${normal.height} px high`);
    } finally {
      await app?.stop();
      manager.kill('SIGTERM');
      await managerEnded;
      await removeRunFolders(folders.root);
    }
  });
});
