// End-to-end tests of the real application: started under Xvfb and a private session bus (see
// run.sh), driven through WebKitWebDriver, commands sent through the page's own bridge.
//
// Xvfb runs no window manager: focus and minimized state are whatever GTK sees without one, so
// nothing here relies on them.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { AppSession, BRIDGE_CALL, appPath, isolatedEnv, launchApp, removeRunFolders, visibleWindowOf, waitFor } from './webdriver.mjs';
import { setWindowInSetupDialog } from './page_actions.mjs';

const closeWindowTool = process.env.NIMBREL_CLOSE_WINDOW;
const run = promisify(execFile);

describe('application under WebDriver', () => {
  let app;

  before(async () => {
    app = await AppSession.start({ env: { TZ: 'Europe/Berlin' } });
    await app.waitReady();
  });

  after(async () => {
    await app?.stop();
  });

  test('the page is served from the embedded assets', async () => {
    assert.match(await app.url(), /^nimbrel:\/\/localhost\//);
    const page = await app.execute(`return {
      title: document.title,
      origin: location.origin,
      scripts: [...document.scripts].map((s) => s.src),
      styles: [...document.styleSheets].map((s) => s.href),
    };`);
    assert.equal(page.title, 'Nimbrel');
    assert.ok(page.scripts.length > 0 && page.scripts.every((src) => src.startsWith('nimbrel://localhost/assets/')));
    assert.ok(page.styles.some((href) => href?.startsWith('nimbrel://localhost/assets/')));
  });

  test("the application's folders are private whatever the umask", () => {
    const data = join(app.root, 'data', 'app.nimbrel.desktop');
    for (const folder of [data, join(data, 'webview'), join(app.root, 'cache', 'app.nimbrel.desktop')]) {
      assert.equal(statSync(folder).mode & 0o777, 0o700, folder);
    }
    assert.equal(statSync(join(data, 'clock.sqlite')).mode & 0o777, 0o600);
  });

  test('the security policy blocks an injected inline script', async () => {
    const outcome = await app.executeAsync(`
      const done = arguments[arguments.length - 1];
      let violation = null;
      document.addEventListener('securitypolicyviolation', (e) => { violation = e.violatedDirective; }, { once: true });
      const script = document.createElement('script');
      script.textContent = 'window.__inlineRan = true;';
      document.head.append(script);
      // A violation report is queued as a task; wait one for it.
      setTimeout(() => done({ ran: window.__inlineRan === true, violation }), 0);
    `);
    assert.equal(outcome.ran, false);
    assert.match(outcome.violation ?? '', /^script-src/);
  });

  test('system_time_zone answers the zone named by TZ through the bridge', async () => {
    assert.deepEqual(await app.invoke('system_time_zone'), { ok: true, value: 'Europe/Berlin' });
  });

  test('commands outside the allow-list are refused before dispatch', async () => {
    for (const cmd of ['logging_share_card', 'no_such_command']) {
      assert.deepEqual(await app.invoke(cmd), { ok: false, error: `command ${cmd} not allowed` });
    }
  });

  test('the framework answers its own commands', async () => {
    // dunst is on the private session bus (started on demand), so notifications are reachable.
    assert.deepEqual(await app.invoke('notification:is_permission_granted'), { ok: true, value: true });
    assert.deepEqual(await app.invoke('notification:request_permission'), { ok: true, value: 'granted' });
    assert.deepEqual(await app.invoke('window:is_fullscreen'), { ok: true, value: false });
    assert.deepEqual(await app.invoke('window:set_fullscreen', { fullscreen: 'yes' }), {
      ok: false,
      error: 'invalid args `fullscreen` for command `window:set_fullscreen`: expected a boolean',
    });
    assert.deepEqual(await app.invoke('event:listen', {}), {
      ok: false,
      error: 'invalid args `event` for command `event:listen`: missing',
    });
  });

  test('answers reach the page with the keys in the order the backend wrote them', async () => {
    await setWindowInSetupDialog(app, '11:00', '19:00');
    const keys = await app.executeAsync(`${BRIDGE_CALL}
      const done = arguments[arguments.length - 1];
      bridgeCall('read_state', '{}', (answer) => done(answer.ok ? {
        snapshot: Object.keys(answer.value),
        data: Object.keys(answer.value.data),
        schedule: Object.keys(answer.value.data.preferences.schedule),
      } : answer));`);
    const ascending = (names) => [...names].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
    assert.deepEqual(keys.snapshot, ['revision', 'data']);
    assert.ok(keys.data.length > 1 && keys.schedule.length > 1, JSON.stringify(keys));
    assert.deepEqual(keys.data, ascending(keys.data));
    assert.deepEqual(keys.schedule, ascending(keys.schedule));
  });

  test('arguments are read whole, and a name holding NUL is refused', async () => {
    assert.deepEqual(await app.invoke('system_time_zone\u0000x'), {
      ok: false,
      error: 'invalid command message: `cmd` holds NUL',
    });
    assert.deepEqual(await app.invoke('window:set_fullscreen', { 'fullscreen\u0000x': true }), {
      ok: false,
      error: 'invalid args for command `window:set_fullscreen`: an argument name holds NUL',
    });
  });

  test('no inner frame reaches the bridge', async () => {
    const frames = { sandboxed: { sandbox: 'allow-scripts', srcdoc: '<p>s</p>' }, srcdoc: { srcdoc: '<p>d</p>' }, blank: {} };
    for (const [what, attributes] of Object.entries(frames)) {
      // The frame has its first document as soon as it is in the page; the policy keeps a srcdoc
      // from ever replacing it, and scripts run in it all the same.
      const frame = await app.execute(
        `const [attributes] = arguments;
         const frame = document.createElement('iframe');
         for (const [name, value] of Object.entries(attributes)) frame.setAttribute(name, value);
         document.body.append(frame);
         return frame;`,
        [attributes],
      );
      try {
        const outcome = await app.executeAsyncInFrame(frame, `${BRIDGE_CALL}
          const done = arguments[arguments.length - 1];
          const handler = window.webkit?.messageHandlers?.nimbrel;
          const posted = handler === undefined ? Promise.resolve('no handler')
            : handler.postMessage({ cmd: 'read_state', args: '{}' }).then(() => 'answered', (e) => 'refused: ' + e.message);
          let top = 'unreachable';
          try { top = parent.document === document ? 'self' : 'same origin'; } catch { /* a sandboxed frame */ }
          posted.then((post) => bridgeCall('read_state', '{}', (own) => done({ post, own, top })));`);
        assert.equal(outcome.post, 'no handler', what);
        assert.deepEqual(outcome.own, { ok: false, error: 'no bridge in this frame' }, what);
        assert.equal(outcome.top, what === 'sandboxed' ? 'unreachable' : 'same origin', what);
      } finally {
        await app.execute('for (const frame of document.querySelectorAll("iframe")) frame.remove();');
      }
    }
    // The top frame still calls.
    assert.deepEqual(await app.invoke('system_time_zone'), { ok: true, value: 'Europe/Berlin' });
  });

  test('navigation to another origin does not happen', async () => {
    await app.execute('window.__stillHere = true; location.href = "https://example.org/";');
    // A refused navigation leaves no trace to wait for; watch a while for the page to be replaced.
    const deadline = Date.now() + 1500;
    while (Date.now() < deadline) {
      assert.match(await app.url(), /^nimbrel:\/\/localhost\//);
      assert.equal(await app.execute('return window.__stillHere === true;'), true);
      await sleep(100);
    }
  });

  test('a second launch hands over to the running instance and exits 0', async () => {
    const second = launchApp(app.env);
    assert.deepEqual(await second.exited, { code: 0, signal: null });
    // The first instance still answers, and its window is shown.
    assert.deepEqual(await app.invoke('system_time_zone'), { ok: true, value: 'Europe/Berlin' });
    await visibleWindowOf(app.appPid());
    assert.equal(await app.execute('return document.visibilityState;'), 'visible');
  });

  test('with the window hidden, a second launch with a path or an unknown option shows and focuses it', async () => {
    assert.ok(closeWindowTool, 'NIMBREL_CLOSE_WINDOW must name the close-window tool');
    const { value: options } = await app.invoke('desktop_options');
    assert.deepEqual(await app.invoke('set_desktop_options', { options: { ...options, background: true } }), { ok: true, value: null });
    const windowState = () => app.execute('return { visible: document.visibilityState, focused: document.hasFocus() };');
    try {
      for (const [args, line] of [
        [[join(app.root, 'notes.txt')], `nimbrel: ignoring argument '${join(app.root, 'notes.txt')}'`],
        [['--some-option'], "nimbrel: ignoring unknown option '--some-option'"],
      ]) {
        // With the background option on, closing hides the window and the application runs on.
        await run(closeWindowTool, [await visibleWindowOf(app.appPid())]);
        await waitFor(async () => (await windowState()).visible === 'hidden', { what: 'window "main" to be hidden' });
        // Rejects on any status but 0.
        const second = await run(appPath(), args, { env: app.env, timeout: 20_000 });
        assert.ok(second.stderr.split('\n').includes(line), second.stderr);
        await waitFor(async () => {
          const { visible, focused } = await windowState();
          return visible === 'visible' && focused;
        }, { what: `window "main" to be shown and focused after a launch with ${args.join(' ')}` });
      }
    } finally {
      await app.invoke('set_desktop_options', { options });
    }
  });

  test('--help and --version print their text and exit 0 without waking the running instance', async () => {
    // Without a display a real start would fail; a launch handed to the running instance would
    // print nothing.
    const env = { ...app.env };
    delete env.DISPLAY;
    const help = await run(appPath(), ['--help'], { env });
    assert.match(help.stdout, /^Usage: nimbrel /);
    const version = await run(appPath(), ['--version'], { env });
    assert.match(version.stdout, /^Nimbrel \d+\.\d+\.\d+/);
  });
});

describe('the command line', () => {
  const noDisplay = 'application could not start: cannot open the display';
  const launches = [
    { args: [], lines: [noDisplay] },
    // Named as ignored, then the launch goes on as without them.
    { args: ['--foo'], lines: ["nimbrel: ignoring unknown option '--foo'", noDisplay] },
    { args: ['clock', '-x', 'clock'], lines: ["nimbrel: ignoring argument 'clock'", "nimbrel: ignoring unknown option '-x'", noDisplay] },
  ];
  for (const { args, lines } of launches) {
    test(`nimbrel${args.map((arg) => ` ${arg}`).join('')} without a display ends with status 1`, async () => {
      const { root, env } = isolatedEnv();
      delete env.DISPLAY;
      delete env.WAYLAND_DISPLAY;
      try {
        // In its own folder, so nothing it leaves behind lands in the work tree.
        const child = spawn(appPath(), args, { env, cwd: root, stdio: ['ignore', 'pipe', 'pipe'] });
        let stdout = '';
        let stderr = '';
        child.stdout.on('data', (chunk) => (stdout += chunk));
        child.stderr.on('data', (chunk) => (stderr += chunk));
        const ended = new Promise((resolve) => child.once('close', (code, signal) => resolve({ code, signal })));
        const gaveUp = sleep(20_000, undefined, { ref: false }).then(() => 'still running');
        const outcome = await Promise.race([ended, gaveUp]);
        if (outcome === 'still running') child.kill('SIGKILL');
        assert.deepEqual(outcome, { code: 1, signal: null }, stderr);
        assert.equal(stdout, '');
        assert.equal(stderr, lines.map((line) => `${line}\n`).join(''));
      } finally {
        await removeRunFolders(root);
      }
    });
  }

  test('a first launch with an argument it ignores starts the application', async () => {
    await launchAndClose((root) => [join(root, 'notes.txt'), '--some-option']);
  });
});

// Launches the application in folders of its own, waits for its window and closes it (the
// background option is off): the process must end with status 0.
async function launchAndClose(argsIn = () => []) {
  assert.ok(closeWindowTool, 'NIMBREL_CLOSE_WINDOW must name the close-window tool');
  const { root, env } = isolatedEnv();
  const app = launchApp(env, argsIn(root));
  try {
    const window = await visibleWindowOf(app.child.pid);
    await run(closeWindowTool, [window]);
    const gaveUp = sleep(20_000, undefined, { ref: false }).then(() => 'still running');
    assert.deepEqual(await Promise.race([app.exited, gaveUp]), { code: 0, signal: null });
  } finally {
    if (app.child.exitCode === null && app.child.signalCode === null) app.child.kill('SIGKILL');
    await removeRunFolders(root);
  }
}

describe('closing the window', () => {
  test('with the background option off, the process ends with status 0', async () => {
    await launchAndClose();
  });
});
