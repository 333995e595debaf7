// End-to-end tests of the workspace notifications in the real window: the computer going to sleep,
// the screens going to sleep, the session locking and the session turning inactive each lock an
// unlocked tracker, and the page, told by "logging-invalidated", shows it locked by itself. A fake
// logind on a private system bus and a fake screen saver on the session bus send them. While the
// tracker is unlocked the application holds logind's sleep delay, which it closes once locked.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { createInterface } from 'node:readline';
import { after, before, describe, test } from 'node:test';

import { DIALOG, enableTracker, heading, message, unlockTracker } from './tracker_dialog.mjs';
import { AppSession, waitFor } from './webdriver.mjs';

const PASSPHRASE = 'a quiet harbour at dawn';

// The fake buses' program: it answers each command line with one line of its own.
class FakeSessionBus {
  static async start() {
    const path = process.env.NIMBREL_FAKE_SESSION_BUS;
    if (!path) throw new Error('NIMBREL_FAKE_SESSION_BUS must name the fake session bus program');
    const bus = new FakeSessionBus(spawn(path, [], { stdio: ['pipe', 'pipe', 'inherit'] }));
    const ready = await bus.nextLine();
    if (!ready?.startsWith('ready ')) throw new Error(`the fake session bus did not start (said: ${ready})`);
    bus.systemBusAddress = ready.slice('ready '.length);
    return bus;
  }

  constructor(child) {
    this.child = child;
    this.lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  }

  async nextLine() {
    const { value, done } = await this.lines.next();
    return done ? null : value;
  }

  // Returns once the bus has routed the signal.
  async send(command) {
    this.child.stdin.write(`${command}\n`);
    assert.equal(await this.nextLine(), `sent ${command}`);
  }

  // The logind inhibitors held now, and what the fake logind saw of them, in order.
  async inhibitors() {
    this.child.stdin.write('inhibitors\n');
    const line = await this.nextLine();
    const match = /^inhibitors (\d+) (.*)$/.exec(line ?? '');
    if (!match) throw new Error(`the fake session bus answered ${line}`);
    return { held: Number(match[1]), seen: match[2] ? match[2].split(',') : [] };
  }

  // The program ends at the end of its input, stopping its bus.
  async stop() {
    if (this.child.exitCode !== null || this.child.signalCode !== null) return;
    const exited = once(this.child, 'exit');
    this.child.stdin.end();
    await exited;
  }
}

describe('the workspace notifications lock the tracker in the real window', () => {
  let bus;
  let app;

  before(async () => {
    bus = await FakeSessionBus.start();
    // logind does not know the application's process; it finds the session by its id.
    app = await AppSession.start({
      env: { TZ: 'Europe/Berlin', LANG: 'en_US.UTF-8', DBUS_SYSTEM_BUS_ADDRESS: bus.systemBusAddress, XDG_SESSION_ID: 'c2' },
    });
    await app.waitReady();
    await enableTracker(app, PASSPHRASE);
  });

  after(async () => {
    await app?.stop();
    await bus?.stop();
  });

  const request = (body) => app.invoke('logging_request', { request: JSON.stringify(body) });

  for (const [command, what] of [
    ['sleep', 'the computer going to sleep'],
    ['screensaver', 'the screens going to sleep'],
    ['lock', 'the session locking'],
    ['inactive', 'the session turning inactive'],
  ]) {
    test(`${what} locks the tracker and the page shows it locked`, async () => {
      if ((await heading(app)) === 'Unlock your tracker') await unlockTracker(app, PASSPHRASE);
      assert.notEqual(await heading(app), 'Unlock your tracker');
      // A lease of our own, taken the way the page takes one, to ask the backend directly.
      const status = await request({ op: 'status' });
      assert.ok(status.ok, status.error);
      const unlocked = await request({ op: 'unlock', expected: status.value.revision, secret: PASSPHRASE });
      assert.ok(unlocked.ok, unlocked.error);
      const touch = () => request({ op: 'touch', lease: unlocked.value.lease });
      assert.equal((await touch()).ok, true);
      await waitFor(async () => (await bus.inhibitors()).held === 1, { what: 'the sleep delay to be held' });

      await bus.send(command);
      // Nothing on the page asked for this: only "logging-invalidated" makes the page lock.
      await waitFor(
        async () => (await heading(app)) === 'Unlock your tracker' && (await message(app)) === 'Logs locked; unsaved forms cleared.',
        { what: 'the page to show the tracker locked' },
      );
      assert.deepEqual(await touch(), { ok: false, error: 'locked' });
      assert.equal(await app.execute(`return document.querySelector('${DIALOG}')?.open === true;`), true);
      const released = await waitFor(async () => {
        const inhibitors = await bus.inhibitors();
        return inhibitors.held === 0 && inhibitors;
      }, { what: 'the sleep delay to be released' });
      assert.equal(released.seen.at(-1), 'release');
      assert.ok(released.seen.every((entry) => entry === 'release' || entry === 'take sleep Nimbrel delay'), released.seen.join());
      // Awake again, the next unlock takes the delay again.
      if (command === 'sleep') await bus.send('wake');
    });
  }
});
