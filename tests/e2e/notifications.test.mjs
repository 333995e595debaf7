// End-to-end test of native reminders: the real application under Xvfb and a private session bus
// (see run.sh), where the bus starts dunst on demand as the notification service and dbus-monitor
// shows every Notify call the application makes.
//
// Xvfb runs no window manager. X input focus then follows the pointer until a client sets it,
// and GTK's present sets it directly, so a shown window is focused. Nothing can minimize a
// window without a window manager, so only hidden, focused and unfocused are tested.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { copyFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { NotifyMonitor, notificationServer } from './notify_monitor.mjs';
import { AppSession, isolatedEnv, launchApp, removeRunFolders, visibleWindowOf, waitFor } from './webdriver.mjs';

const run = promisify(execFile);
const closeWindowTool = process.env.NIMBREL_CLOSE_WINDOW;

const ZONE = 'Europe/Berlin';
const LEAD_MS = 3000;
// A reminder fires on the first heartbeat at or after its time, and never later than this.
const LATE_LIMIT_MS = 2500;
// How long past its last chance a reminder is watched for a (further) notification: two more ticks.
const SETTLE_MS = 2000;
// A window query waits up to 2 s for the main loop, and three can run before a notification.
const ARRIVAL_MS = LATE_LIMIT_MS + 3 * 2000;

const EXPECTED = {
  summary: 'Eating window ends in 1 hour',
  body: 'Your scheduled eating window closes in one hour.',
  replacesId: 0,
  sound: 'message-new-instant',
};

// Records every command the page sends through the bridge (ours included), so a test can tell
// whether the page's own reminder sync replaced the list after the test sent one. The page
// resends its list whenever the window is shown or hidden. Every call is a call event on the
// document, seen here before the bridge script takes it.
const RECORD_PAGE_CALLS = `
  if (!window.__e2eCalls) {
    window.__e2eCalls = [];
    window.addEventListener('nimbrel-call', (event) => {
      const { cmd, args } = event.detail ?? {};
      const items = JSON.parse(args ?? '{}').items;
      window.__e2eCalls.push({ cmd, ids: Array.isArray(items) ? items.map((item) => item?.id) : [] });
    }, { capture: true });
  }`;
const RECORDED_CALLS = `return window.__e2eCalls ?? null;`;
const SCHEDULE_WRITERS = new Set(['replace_reminders', 'clear_state', 'set_desktop_options']);

// The schedule writes that reached the backend after the list holding reminder `id`.
async function writesAfter(app, id) {
  const calls = await app.execute(RECORDED_CALLS);
  assert.ok(calls, "the page's calls are no longer recorded");
  const ours = calls.findIndex((call) => call.cmd === 'replace_reminders' && call.ids.includes(id));
  assert.ok(ours >= 0, `the list with ${id} was not sent through the bridge`);
  return calls.slice(ours + 1).filter((call) => SCHEDULE_WRITERS.has(call.cmd));
}

// Sends one audible reminder due LEAD_MS ahead and answers the Notify calls it caused. Watched
// until its first notification or, when none is expected, until SETTLE_MS past its last chance;
// after a notification, SETTLE_MS more for a second one. An attempt whose list the page replaced
// before anything was shown proves nothing and is repeated.
async function remind(app, bus, name, { expectShown }) {
  // The page resends its list up to a few times after the window is shown or hidden.
  for (let attempt = 1; attempt <= 5; attempt += 1) {
    const seen = bus.calls.length;
    const reminder = { id: `${name}-${attempt}`, atMs: Date.now() + LEAD_MS, audible: true, kind: 'eating-ending' };
    assert.deepEqual(await app.invoke('replace_reminders', { items: [reminder], zone: ZONE }), { ok: true, value: null });
    const lastChance = reminder.atMs + (expectShown ? ARRIVAL_MS : LATE_LIMIT_MS);
    await waitFor(
      async () =>
        bus.calls.length > seen || (await writesAfter(app, reminder.id)).length > 0 || Date.now() >= lastChance + SETTLE_MS,
      { timeoutMs: lastChance + SETTLE_MS - Date.now() + 5000, what: `reminder ${reminder.id} to be dealt with` },
    );
    const first = bus.calls[seen];
    if (first === undefined && (await writesAfter(app, reminder.id)).length > 0) continue;
    // The bounded wait that shows no (further) notification follows.
    const quietUntil = first === undefined ? lastChance + SETTLE_MS : Math.max(reminder.atMs + LATE_LIMIT_MS, first.atMs) + SETTLE_MS;
    await sleep(Math.max(0, quietUntil - Date.now()));
    if (first === undefined && (await writesAfter(app, reminder.id)).length > 0) continue;
    return { reminder, shown: bus.calls.slice(seen) };
  }
  return assert.fail('the page replaced the reminder list in every attempt');
}

describe('desktop notifications for due reminders', () => {
  let bus;
  let app;
  let pid;
  let folders;

  // The window as the page sees it; a focused document needs GTK to report the window active.
  const windowState = () => app.execute('return { visible: document.visibilityState, focused: document.hasFocus() };');

  // The second launch hands over to this instance, which shows and presents window "main".
  async function bringToFront() {
    assert.deepEqual(await launchApp(app.env).exited, { code: 0, signal: null });
    await waitFor(async () => {
      const { visible, focused } = await windowState();
      return visible === 'visible' && focused;
    }, { what: 'window "main" to be shown and focused' });
    return visibleWindowOf(pid);
  }

  before(async () => {
    assert.ok(closeWindowTool, 'NIMBREL_CLOSE_WINDOW must name the close-window tool');
    bus = await NotifyMonitor.start();
    // Started now, so the first reminder does not wait for the daemon to come up.
    assert.equal(await notificationServer(), 'dunst');
    // Installed as the install step does under ~/.local, the icon is in the user's icon theme.
    folders = isolatedEnv({ TZ: ZONE });
    const icons = join(folders.env.XDG_DATA_HOME, 'icons', 'hicolor', 'scalable', 'apps');
    mkdirSync(icons, { recursive: true });
    copyFileSync(new URL('../../packaging/icons/app.nimbrel.desktop.svg', import.meta.url), join(icons, 'app.nimbrel.desktop.svg'));
    app = await AppSession.start({ folders });
    await app.waitReady();
    await app.execute(RECORD_PAGE_CALLS);
    pid = app.appPid();
    const options = { background: true, notifications: true, autostart: false };
    assert.deepEqual(await app.invoke('set_desktop_options', { options }), { ok: true, value: null });
  });

  after(async () => {
    await app?.stop();
    await bus?.stop();
    if (folders) await removeRunFolders(folders.root);
  });

  test('with the window hidden, a due reminder shows one notification with its texts and sound', async (t) => {
    const window = await bringToFront();
    // With the background option on, closing hides the window and the application runs on.
    await run(closeWindowTool, [window]);
    await waitFor(async () => (await windowState()).visible === 'hidden', { what: 'window "main" to be hidden' });

    const { reminder, shown } = await remind(app, bus, 'hidden', { expectShown: true });
    t.diagnostic(`watched reminder ${reminder.id}`);
    assert.equal(shown.length, 1, `expected one notification, saw ${JSON.stringify(shown)}`);
    const [notification] = shown;
    assert.deepEqual(
      {
        summary: notification.summary,
        body: notification.body,
        replacesId: notification.replacesId,
        sound: notification.hints['sound-name'],
      },
      EXPECTED,
    );
    assert.ok(notification.atMs >= reminder.atMs, 'the notification came before the reminder was due');
    assert.equal(notification.hints['desktop-entry'], 'app.nimbrel.desktop');
    assert.equal(notification.icon, 'app.nimbrel.desktop');
    assert.deepEqual(notification.actions.slice(0, 1), ['default']);
    assert.equal((await windowState()).visible, 'hidden');

    // Clicking the notification (its default action, invoked by the server) brings the window back.
    await run('dunstctl', ['action', '0']);
    await waitFor(async () => (await windowState()).visible === 'visible', { what: 'window "main" to be shown' });
  });

  test('with the window shown and focused, a due reminder shows no notification', async (t) => {
    await bringToFront();
    const { reminder, shown } = await remind(app, bus, 'front', { expectShown: false });
    t.diagnostic(`watched reminder ${reminder.id}`);
    assert.deepEqual(shown, []);
    // The window stayed in front for the whole watch, so the absence means what it says.
    assert.deepEqual(await windowState(), { visible: 'visible', focused: true });
  });

  test('with the window shown but not focused, a due reminder shows one notification', async (t) => {
    await bringToFront();
    // Focus on the root window stands for another application's window in front. X then gives
    // the keys to the window under the pointer, so the pointer goes to the screen's far corner,
    // outside the window, first.
    const { stdout: screen } = await run('xdotool', ['getdisplaygeometry']);
    const [width, height] = screen.trim().split(' ').map(Number);
    await run('xdotool', ['mousemove', '--sync', String(width - 1), String(height - 1)]);
    const { stdout: root } = await run('xdotool', ['search', '--maxdepth', '0', '--name', '']);
    await run('xdotool', ['windowfocus', '--sync', root.trim()]);
    await waitFor(async () => !(await windowState()).focused, { what: 'window "main" to lose focus' });

    const { reminder, shown } = await remind(app, bus, 'behind', { expectShown: true });
    t.diagnostic(`watched reminder ${reminder.id}`);
    assert.equal(shown.length, 1, `expected one notification, saw ${JSON.stringify(shown)}`);
    assert.equal(shown[0].summary, EXPECTED.summary);
    assert.deepEqual(await windowState(), { visible: 'visible', focused: false });
  });
});
