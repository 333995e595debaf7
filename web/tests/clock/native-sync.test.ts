import assert from "node:assert/strict";
import { afterEach, beforeEach, describe, test } from "node:test";

import { NativeReminderSync, resetReminders, type NativeReminder } from "../../src/clock";
import type { Preferences } from "../../src/device-time";
import { at, preferences, schedule } from "../device-time/fixtures";

const start = at("2026-01-05T08:00:00+09:00");

interface Sent {
  items: NativeReminder[];
  zone: string;
}

// A backend stand-in whose answers the test releases one by one.
class FakeBackend {
  sent: Sent[] = [];
  pending: Array<{ resolve: () => void; reject: (code: string) => void }> = [];
  answerAtOnce = true;
  refuse = false;

  replace = (args: Sent): Promise<unknown> => {
    this.sent.push(args);
    if (this.answerAtOnce) return this.refuse ? Promise.reject("invalid-data") : Promise.resolve(null);
    return new Promise((resolve, reject) => this.pending.push({ resolve: () => resolve(null), reject }));
  };
}

let backend: FakeBackend;
let clock: number;
let notifications: boolean;
let unavailable: number;
const countUnavailable = (): void => {
  unavailable += 1;
};

function makeSync(zone = "Asia/Tokyo"): NativeReminderSync {
  return new NativeReminderSync({
    systemZone: zone,
    notifications: () => notifications,
    replaceReminders: backend.replace,
    now: () => clock,
  });
}

// Lets every queued promise step run.
const settle = (): Promise<void> => new Promise((resolve) => setImmediate(resolve));

const tokyoPreferences = (): Preferences => preferences({ lastKnownTimeZone: "Asia/Tokyo" });

beforeEach(() => {
  backend = new FakeBackend();
  clock = start;
  notifications = true;
  unavailable = 0;
  window.addEventListener("native-reminders-unavailable", countUnavailable);
});

afterEach(() => {
  window.removeEventListener("native-reminders-unavailable", countUnavailable);
});

describe("native reminder sync", () => {
  test("sends the planned week once, then once an hour while nothing changes", async () => {
    const sync = makeSync();
    const prefs = tokyoPreferences();
    for (let second = 0; second <= 7200; second += 1) sync.syncNativeReminders(prefs, start + second * 1000);
    await sync.settled;
    assert.equal(backend.sent.length, 3);
    const first = backend.sent[0];
    assert.equal(first?.zone, "Asia/Tokyo");
    assert.equal(first?.items.length, 21);
    assert.deepEqual(Object.keys(first?.items[0] ?? {}), ["id", "atMs", "kind", "audible"]);
    assert.deepEqual(first?.items[0], {
      id: "v1|Asia/Tokyo|2026-01-05|09:00|19:00|eating-start",
      atMs: at("2026-01-05T09:00:00+09:00"),
      kind: "eating-start",
      audible: true,
    });
  });

  const changes: Array<[string, (sync: NativeReminderSync, prefs: Preferences) => Preferences]> = [
    ["the system zone changes", (sync, prefs) => ((sync.systemZone = "Europe/Berlin"), prefs)],
    ["the volume changes", (_, prefs) => ({ ...prefs, sound: { ...prefs.sound, volume: 0.3 } })],
    ["the schedule changes", (_, prefs) => ({ ...prefs, schedule: schedule("10:00", "18:00") })],
    ["the notifications option changes", (_, prefs) => ((notifications = false), prefs)],
  ];
  for (const [what, change] of changes) {
    test(`resends at once when ${what}`, async () => {
      const sync = makeSync();
      const prefs = tokyoPreferences();
      sync.syncNativeReminders(prefs, start);
      sync.syncNativeReminders(change(sync, prefs), start + 1000);
      await sync.settled;
      assert.equal(backend.sent.length, 2);
    });
  }

  // The backend drops its list at any step back of its clock; the page must refill it even
  // when the step lands after the last send.
  const steps: Array<[string, number, number]> = [
    ["to before the last send", 10_000, -5_000],
    ["by less than the time since the last send", 30 * 60_000, 30 * 60_000 - 5_000],
    ["by one millisecond", 30 * 60_000, 30 * 60_000 - 1],
  ];
  for (const [what, lastTick, backTo] of steps) {
    test(`resends when the clock goes back ${what}`, async () => {
      const sync = makeSync();
      const prefs = tokyoPreferences();
      sync.syncNativeReminders(prefs, start);
      sync.syncNativeReminders(prefs, start + lastTick);
      sync.syncNativeReminders(prefs, start + backTo);
      sync.syncNativeReminders(prefs, start + backTo + 1000);
      await sync.settled;
      assert.equal(backend.sent.length, 2);
    });
  }

  test("with notifications off sends an empty list", async () => {
    notifications = false;
    const sync = makeSync();
    sync.syncNativeReminders(tokyoPreferences(), start);
    await sync.settled;
    assert.deepEqual(backend.sent, [{ items: [], zone: "Asia/Tokyo" }]);
  });

  test("leaves out reminders in quiet hours and marks silent ones", async () => {
    const sync = makeSync();
    const prefs = tokyoPreferences();
    sync.syncNativeReminders(
      { ...prefs, sound: { ...prefs.sound, volume: 0, quietHours: { start: "18:30", end: "09:00" } } },
      start,
    );
    await sync.settled;
    const items = backend.sent[0]?.items ?? [];
    assert.deepEqual([...new Set(items.map((item) => item.kind))], ["eating-start", "eating-ending"]);
    assert.ok(items.every((item) => !item.audible));
  });

  test("a refused list raises the unavailable event and is not retried every second", async () => {
    backend.refuse = true;
    const sync = makeSync("");
    sync.syncNativeReminders(tokyoPreferences(), start);
    sync.syncNativeReminders(tokyoPreferences(), start + 1000);
    assert.equal(await sync.settled, false);
    assert.deepEqual(backend.sent, [{ items: [], zone: "" }]);
    assert.equal(unavailable, 1);
  });

  test("calls run one after another, in planning order", async () => {
    backend.answerAtOnce = false;
    const sync = makeSync();
    const first = sync.sendNativeReminders([], "Asia/Tokyo");
    const second = sync.sendNativeReminders([], "Europe/Berlin");
    await settle();
    assert.equal(backend.sent.length, 1);
    backend.pending[0]?.reject("failed");
    assert.equal(await first, false);
    await settle();
    assert.deepEqual(backend.sent.map((call) => call.zone), ["Asia/Tokyo", "Europe/Berlin"]);
    backend.pending[1]?.resolve();
    assert.equal(await second, true);
    assert.equal(await sync.settled, true);
  });

  test("items too close to the moment the call starts are left out", async () => {
    backend.answerAtOnce = false;
    const sync = makeSync();
    void sync.sendNativeReminders([], "Asia/Tokyo");
    const item = (id: string, atMs: number): NativeReminder => ({ id, atMs, kind: "eating-start", audible: false });
    void sync.sendNativeReminders([item("soon", start + 1040), item("later", start + 1060)], "Asia/Tokyo");
    // The second call starts a second later, when the first one is answered.
    await settle();
    clock = start + 1000;
    backend.pending[0]?.resolve();
    await settle();
    assert.deepEqual(backend.sent[1]?.items.map((entry) => entry.id), ["later"]);
  });

  test("a reset empties both paths and makes the next sync send again", async () => {
    const sync = makeSync();
    const prefs = tokyoPreferences();
    let schedulerResets = 0;
    sync.syncNativeReminders(prefs, start);
    resetReminders({ reset: () => (schedulerResets += 1) }, sync);
    sync.syncNativeReminders(prefs, start + 1000);
    await sync.settled;
    assert.equal(schedulerResets, 1);
    assert.deepEqual(backend.sent.map((call) => call.items.length), [21, 0, 21]);
    assert.equal(backend.sent[1]?.zone, new Intl.DateTimeFormat().resolvedOptions().timeZone);
  });
});
