import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";

import { ReminderScheduler, rememberedIds } from "../../src/chimes";
import type { Reminder } from "../../src/clock";
import type { Preferences } from "../../src/device-time";
import { at, preferences, schedule } from "../device-time/fixtures";

const zone = "Asia/Tokyo";
// The eating-start of the 09:00 to 19:00 window.
const T = at("2026-01-05T09:00:00+09:00");

let events: EventTarget;
let notices: Reminder[];
let chimes: string[];
let visible: boolean;
let ready: boolean;
let canPlay: boolean;

function scheduler(): ReminderScheduler {
  return new ReminderScheduler({
    audio: {
      get ready() {
        return ready;
      },
      play: (reminder) => {
        chimes.push(reminder.kind);
        return { ok: true, value: undefined };
      },
    },
    canPlayAudio: () => canPlay,
    visible: () => visible,
    events,
  });
}

beforeEach(() => {
  events = new EventTarget();
  notices = [];
  chimes = [];
  visible = true;
  ready = true;
  canPlay = true;
  events.addEventListener("clock-reminder", (event) => notices.push((event as CustomEvent<Reminder>).detail));
});

function run(ticks: number[], prefs: Preferences = preferences()): ReminderScheduler {
  const instance = scheduler();
  for (const instant of ticks) instance.tick(prefs, instant, zone);
  return instance;
}

describe("delivery edges", () => {
  const cases: Array<[string, number[], number]> = [
    ["ticks 2.0 s before and 0.4 s after", [T - 2000, T + 400], 1],
    ["the page stalled: ticks 0.2 s before and 2.7 s after", [T - 200, T + 2700], 0],
    ["due exactly at the tick", [T - 1000, T], 1],
    ["due exactly at the previous tick: that tick planned the next one", [T, T + 1000], 0],
    ["a gap of exactly 2.5 s", [T - 1000, T + 1500], 1],
    ["a gap just over 2.5 s", [T - 1001, T + 1500], 0],
    ["the first tick only plans", [T + 100], 0],
    ["the clock set back a few seconds past the reminder", [T - 1000, T + 500, T - 1500, T + 200], 1],
  ];
  for (const [what, ticks, count] of cases) {
    test(what, () => {
      run(ticks);
      assert.equal(notices.length, count);
      if (count === 1) assert.equal(notices[0]?.id, `v1|${zone}|2026-01-05|09:00|19:00|eating-start`);
    });
  }

  test("a change of schedule, sound or zone between the ticks delivers nothing", () => {
    const changes: Array<(instance: ReminderScheduler) => void> = [
      (instance) => instance.tick(preferences({ schedule: schedule("09:00", "18:00") }), T + 400, zone),
      (instance) => instance.tick(preferences({ sound: { ...preferences().sound, volume: 0.4 } }), T + 400, zone),
      (instance) => instance.tick(preferences(), T + 400, "Asia/Seoul"),
    ];
    for (const change of changes) change(run([T - 2000]));
    assert.equal(notices.length, 0);
  });

  test("a hidden page plans nothing and the tick after it only plans", () => {
    const instance = scheduler();
    instance.tick(preferences(), T - 2000, zone);
    visible = false;
    instance.tick(preferences(), T - 1000, zone);
    assert.equal(instance.next, null);
    assert.equal(instance.lastTick, 0);
    visible = true;
    instance.tick(preferences(), T + 400, zone);
    assert.equal(notices.length, 0);
  });

  test("a reset forgets the plan but not the delivered ids", () => {
    const instance = run([T - 1000, T + 500]);
    instance.reset();
    assert.deepEqual([instance.next, instance.lastTick, instance.signature], [null, 0, ""]);
    instance.tick(preferences(), T - 1000, zone);
    instance.tick(preferences(), T + 400, zone);
    assert.equal(notices.length, 1);
  });

  test(`remembers the last ${rememberedIds} delivered ids`, () => {
    const instance = scheduler();
    instance.delivered.push(...Array.from({ length: rememberedIds }, (_, n) => `older-${n}`));
    instance.tick(preferences(), T - 1000, zone);
    instance.tick(preferences(), T + 400, zone);
    assert.equal(instance.delivered.length, rememberedIds);
    assert.equal(instance.delivered[0], "older-1");
    assert.equal(instance.delivered.at(-1), notices[0]?.id);
  });
});

describe("the chime of a delivered reminder", () => {
  const withSound = (changes: Partial<Preferences["sound"]>): Preferences =>
    preferences({ sound: { ...preferences().sound, ...changes } });

  const cases: Array<[string, () => Preferences, string[]]> = [
    ["plays when everything allows it", () => preferences(), ["eating-start"]],
    ["stays silent with sound off", () => withSound({ enabled: false }), []],
    ["stays silent while the audio is not ready", () => ((ready = false), preferences()), []],
    ["stays silent when the desktop notification covers it", () => ((canPlay = false), preferences()), []],
    ["stays silent in quiet hours that hold the tick", () => withSound({ quietHours: { start: "08:30", end: "09:30" } }), []],
    ["plays once quiet hours ended at the reminder's minute", () => withSound({ quietHours: { start: "08:00", end: "09:00" } }), ["eating-start"]],
  ];
  for (const [what, arrange, expected] of cases) {
    test(what, () => {
      const prefs = arrange();
      // Quiet hours are judged by the tick's own time: 09:00:00.400 here, 08:59:59 at the first tick.
      run([T - 1000, T + 400], prefs);
      assert.equal(notices.length, 1);
      assert.deepEqual(chimes, expected);
    });
  }

  test("a fasting-start at 23:00 inside quiet hours 22:00 to 07:00 shows the notice without a chime", () => {
    const end = at("2026-01-05T23:00:00+09:00");
    const prefs = preferences({
      schedule: schedule("09:00", "23:00"),
      sound: { ...preferences().sound, quietHours: { start: "22:00", end: "07:00" } },
    });
    run([end - 1000, end + 300], prefs);
    assert.deepEqual(
      notices.map((reminder) => reminder.kind),
      ["fasting-start"],
    );
    assert.deepEqual(chimes, []);
  });
});
