import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { inQuietHours, nextReminder, reminderText, upcomingReminders, zonedClockTime } from "../../src/clock";
import { at, schedule } from "../device-time/fixtures";

const tokyo = "Asia/Tokyo";
const day = 86_400_000;

const brief = (reminders: Array<{ kind: string; atMs: number }>): Array<[string, string]> =>
  reminders.map(({ kind, atMs }) => [kind, new Date(atMs).toISOString()]);

describe("upcomingReminders", () => {
  const workday = schedule("09:00", "19:00");

  test("plans each day's opening, advance notice and closing", () => {
    const list = upcomingReminders(workday, at("2026-01-05T08:00:00+09:00"), tokyo);
    assert.deepEqual(brief(list.slice(0, 4)), [
      ["eating-start", "2026-01-05T00:00:00.000Z"],
      ["eating-ending", "2026-01-05T09:00:00.000Z"],
      ["fasting-start", "2026-01-05T10:00:00.000Z"],
      ["eating-start", "2026-01-06T00:00:00.000Z"],
    ]);
    assert.equal(list[1]?.id, "v1|Asia/Tokyo|2026-01-05|09:00|19:00|eating-ending");
  });

  // Seven days hold 21 reminders whichever edge the instant sits on, so the list is never cut
  // at 32; a reminder exactly seven days ahead belongs to the list.
  const edges: Array<[string, string, string]> = [
    ["one millisecond before an opening", "2026-01-05T08:59:59.999+09:00", "2026-01-11T10:00:00.000Z"],
    ["exactly at an opening", "2026-01-05T09:00:00+09:00", "2026-01-12T00:00:00.000Z"],
  ];
  for (const [what, instant, last] of edges) {
    test(`seven days from ${what}`, () => {
      const start = at(instant);
      const list = upcomingReminders(workday, start, tokyo);
      assert.equal(list.length, 21);
      assert.equal(new Date(list.at(-1)?.atMs ?? 0).toISOString(), last);
      assert.ok(list.every((reminder, index) => reminder.atMs > (list[index - 1]?.atMs ?? start)));
      assert.ok((list.at(-1)?.atMs ?? 0) - start <= 7 * day);
    });
  }

  const windows: Array<[string, string, string[]]> = [
    ["a 30-minute window", "09:30", ["eating-start", "fasting-start"]],
    ["a window of exactly one hour", "10:00", ["eating-start", "fasting-start"]],
    ["a 61-minute window", "10:01", ["eating-start", "eating-ending", "fasting-start"]],
  ];
  for (const [what, end, kinds] of windows) {
    test(`${what} has ${kinds.length} reminders a day`, () => {
      const list = upcomingReminders(schedule("09:00", end), at("2026-01-05T08:00:00+09:00"), tokyo);
      assert.deepEqual(list.slice(0, kinds.length).map((reminder) => reminder.kind), kinds);
      if (kinds.includes("eating-ending")) assert.equal(list[1]?.atMs, at("2026-01-05T09:01:00+09:00"));
    });
  }

  test("a conflict on a coming clock-change date ends the list there", () => {
    const list = upcomingReminders(schedule("02:30", "03:00"), at("2026-03-25T12:00:00+01:00"), "Europe/Berlin");
    assert.equal(list.length, 6);
    assert.equal(list.at(-1)?.atMs, at("2026-03-28T03:00:00+01:00"));
  });

  const silent: Array<[string, unknown, string]> = [
    ["no schedule", null, tokyo],
    ["a paused schedule", schedule("09:00", "19:00", false), tokyo],
    ["an empty zone", workday, ""],
  ];
  for (const [what, given, zone] of silent) {
    test(`${what} plans nothing`, () => {
      assert.deepEqual(upcomingReminders(given, at("2026-01-05T08:00:00+09:00"), zone), []);
    });
  }
});

describe("nextReminder", () => {
  const cases: Array<[string, string, string, string]> = [
    ["late in the window, the advance notice has passed", "2026-01-05T18:30:00+09:00", "fasting-start", "2026-01-05T19:00:00+09:00"],
    ["exactly at the advance notice", "2026-01-05T18:00:00+09:00", "fasting-start", "2026-01-05T19:00:00+09:00"],
    ["in the fast, the coming window opens first", "2026-01-05T20:00:00+09:00", "eating-start", "2026-01-06T09:00:00+09:00"],
  ];
  for (const [what, instant, kind, due] of cases) {
    test(what, () => {
      const next = nextReminder(schedule("09:00", "19:00"), at(instant), tokyo);
      assert.equal(next?.kind, kind);
      assert.equal(next?.atMs, at(due));
    });
  }
});

describe("quiet hours", () => {
  const overnight = { start: "22:00", end: "07:00" };
  const daytime = { start: "07:00", end: "22:00" };
  const cases: Array<[string, typeof overnight | null, boolean]> = [
    ["22:00", overnight, true],
    ["23:59", overnight, true],
    ["00:00", overnight, true],
    ["06:59", overnight, true],
    ["07:00", overnight, false],
    ["21:59", overnight, false],
    ["07:00", daytime, true],
    ["22:00", daytime, false],
    ["06:59", daytime, false],
    ["03:00", null, false],
  ];
  for (const [time, quiet, expected] of cases) {
    const label = quiet === null ? "no quiet hours" : `${quiet.start} to ${quiet.end}`;
    test(`${time} with ${label} is ${expected ? "quiet" : "not quiet"}`, () => {
      assert.equal(inQuietHours(time, quiet), expected);
    });
  }
});

describe("texts and clock times", () => {
  test("each reminder kind has its text, nothing else has one", () => {
    assert.deepEqual(reminderText("eating-ending"), {
      title: "Eating window ends in 1 hour",
      body: "Your scheduled eating window closes in one hour.",
    });
    assert.equal(reminderText("eating-start")?.title, "Eating window is open");
    assert.equal(reminderText("fasting-start")?.body, "Your scheduled fasting window has started.");
    assert.equal(reminderText("toString"), null);
  });

  const times: Array<[string, string, string]> = [
    ["2026-01-05T00:00:00Z", "Asia/Tokyo", "09:00"],
    ["2026-01-05T00:00:00Z", "Australia/Lord_Howe", "11:00"],
    ["2026-06-30T22:00:00Z", "Europe/Berlin", "00:00"],
    ["2026-03-08T07:05:00Z", "America/New_York", "03:05"],
  ];
  for (const [instant, zone, time] of times) {
    test(`${instant} reads ${time} in ${zone}`, () => {
      assert.equal(zonedClockTime(at(instant), zone), time);
    });
  }
});
