import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { computeStatus, type ClockStatus } from "../../src/clock";
import type { Schedule } from "../../src/device-time";
import { at, schedule } from "../device-time/fixtures";

// What a table row expects: the status, and for a running one its phase and the instants of the
// transitions that open and close it; for a conflict its reason.
type Expected =
  | ["running", "eating" | "fasting", string, string]
  | ["conflict", string]
  | [Exclude<ClockStatus["status"], "running" | "conflict">];

function summary(status: ClockStatus): unknown[] {
  if (status.status === "running") {
    return [status.status, status.phase, status.previousTransition.atMs, status.nextTransition.atMs];
  }
  if (status.status === "conflict") return [status.status, status.reason];
  return [status.status];
}

function expectedSummary(expected: Expected): unknown[] {
  if (expected[0] === "running") return [expected[0], expected[1], at(expected[2]), at(expected[3])];
  return expected;
}

const cases: Array<[string, unknown, string, string, Expected]> = [
  // Berlin, an ordinary day.
  ["before the window", schedule("09:00", "19:00"), "Europe/Berlin", "2026-06-01T08:00:00+02:00",
    ["running", "fasting", "2026-05-31T19:00:00+02:00", "2026-06-01T09:00:00+02:00"]],
  ["exactly at the start", schedule("09:00", "19:00"), "Europe/Berlin", "2026-06-01T09:00:00+02:00",
    ["running", "eating", "2026-06-01T09:00:00+02:00", "2026-06-01T19:00:00+02:00"]],
  ["exactly at the end", schedule("09:00", "19:00"), "Europe/Berlin", "2026-06-01T19:00:00+02:00",
    ["running", "fasting", "2026-06-01T19:00:00+02:00", "2026-06-02T09:00:00+02:00"]],
  // A window over midnight.
  ["in the morning part of a window over midnight", schedule("22:00", "06:00"), "Asia/Tokyo", "2026-02-01T05:00:00+09:00",
    ["running", "eating", "2026-01-31T22:00:00+09:00", "2026-02-01T06:00:00+09:00"]],
  ["exactly at the end of a window over midnight", schedule("22:00", "06:00"), "Asia/Tokyo", "2026-02-01T06:00:00+09:00",
    ["running", "fasting", "2026-02-01T06:00:00+09:00", "2026-02-01T22:00:00+09:00"]],
  // Berlin's skipped hour: the 29 March window of 02:30 to 03:00 collapses.
  ["inside the window before the collapsed one", schedule("02:30", "03:00"), "Europe/Berlin", "2026-03-28T02:45:00+01:00",
    ["running", "eating", "2026-03-28T02:30:00+01:00", "2026-03-28T03:00:00+01:00"]],
  ["at the end of the window before the collapsed one", schedule("02:30", "03:00"), "Europe/Berlin", "2026-03-28T03:00:00+01:00",
    ["conflict", "collapsed-interval"]],
  ["on the collapsed date", schedule("02:30", "03:00"), "Europe/Berlin", "2026-03-29T12:00:00+02:00",
    ["conflict", "collapsed-interval"]],
  ["after the collapsed date", schedule("02:30", "03:00"), "Europe/Berlin", "2026-03-30T02:29:00+02:00",
    ["conflict", "collapsed-interval"]],
  ["when the next window starts", schedule("02:30", "03:00"), "Europe/Berlin", "2026-03-30T02:30:00+02:00",
    ["running", "eating", "2026-03-30T02:30:00+02:00", "2026-03-30T03:00:00+02:00"]],
  // Eating 03:00 to 02:30: the 28 March window is pushed past the start of the next.
  ["before the overlapping windows", schedule("03:00", "02:30"), "Europe/Berlin", "2026-03-28T02:45:00+01:00",
    ["running", "fasting", "2026-03-28T02:30:00+01:00", "2026-03-28T03:00:00+01:00"]],
  ["in a window that runs into the next", schedule("03:00", "02:30"), "Europe/Berlin", "2026-03-28T03:00:00+01:00",
    ["conflict", "overlapping-occurrences"]],
  ["in two windows at once", schedule("03:00", "02:30"), "Europe/Berlin", "2026-03-29T03:15:00+02:00",
    ["conflict", "overlapping-occurrences"]],
  ["once the overlap has passed", schedule("03:00", "02:30"), "Europe/Berlin", "2026-03-29T03:30:00+02:00",
    ["running", "eating", "2026-03-29T03:00:00+02:00", "2026-03-30T02:30:00+02:00"]],
  // Berlin's repeated hour: the window keeps its first 02:30.
  ["in the repeated hour", schedule("02:30", "12:00"), "Europe/Berlin", "2026-10-25T02:10:00+01:00",
    ["running", "eating", "2026-10-25T02:30:00+02:00", "2026-10-25T12:00:00+01:00"]],
  // Apia skipped 30 December 2011.
  ["in the fast across Apia's skipped date", schedule("09:00", "19:00"), "Pacific/Apia", "2011-12-31T08:00:00+14:00",
    ["conflict", "skipped-date"]],
  ["at the first window after Apia's skipped date", schedule("09:00", "19:00"), "Pacific/Apia", "2011-12-31T09:00:00+14:00",
    ["running", "eating", "2011-12-31T09:00:00+14:00", "2011-12-31T19:00:00+14:00"]],
  // What comes before any window arithmetic.
  ["no schedule", null, "Europe/Berlin", "2026-06-01T08:00:00+02:00", ["example"]],
  ["a paused schedule", schedule("09:00", "19:00", false), "Europe/Berlin", "2026-06-01T08:00:00+02:00", ["paused"]],
  ["a malformed schedule", { eatingStart: "09:00" }, "Europe/Berlin", "2026-06-01T08:00:00+02:00", ["conflict", "invalid-schedule"]],
  ["an offset zone", schedule("09:00", "19:00"), "+01:00", "2026-06-01T08:00:00+02:00", ["time-unavailable"]],
  ["no schedule and an offset zone", null, "+01:00", "2026-06-01T08:00:00+02:00", ["time-unavailable"]],
];

describe("computeStatus", () => {
  for (const [what, given, zone, instant, expected] of cases) {
    test(`${what}: ${expected.slice(0, 2).join(" ")}`, () => {
      assert.deepEqual(summary(computeStatus(given, at(instant), zone)), expectedSummary(expected));
    });
  }

  const instants: Array<[string, number]> = [
    ["the year 2100", 4_102_444_800_000],
    ["a fractional instant", at("2026-06-01T08:00:00Z") + 0.5],
    ["a negative instant", -1],
  ];
  for (const [what, instant] of instants) {
    test(`${what} is time-unavailable, also without a schedule`, () => {
      assert.deepEqual(computeStatus(schedule("09:00", "19:00"), instant, "Europe/Berlin"), { status: "time-unavailable" });
      assert.deepEqual(computeStatus(null, instant, "Europe/Berlin"), { status: "time-unavailable" });
    });
  }

  test("a paused schedule carries its nominal durations", () => {
    const status = computeStatus(schedule("12:00", "20:00", false), 0, "UTC");
    assert.deepEqual(status, { status: "paused", nominal: { eatingMinutes: 480, fastingMinutes: 960 } });
  });

  test("a running status measures its phase", () => {
    const now = at("2026-06-01T12:00:00+02:00");
    const status = computeStatus(schedule("09:00", "19:00"), now, "Europe/Berlin");
    assert.ok(status.status === "running");
    assert.equal(status.timeZone, "Europe/Berlin");
    assert.deepEqual(status.window, {
      startsAtMs: at("2026-06-01T09:00:00+02:00"),
      endsAtMs: at("2026-06-01T19:00:00+02:00"),
      elapsedMs: 3 * 3_600_000,
      remainingMs: 7 * 3_600_000,
      actualDurationMs: 10 * 3_600_000,
    });
    assert.equal(status.eatingOccurrence.localStartDate, "2026-06-01");
    assert.equal(status.nextTransition.id, "v1|Europe/Berlin|2026-06-01|09:00|19:00|fasting-start");
  });

  test("in the fasting phase the eating occurrence is the coming one", () => {
    const status = computeStatus(schedule("09:00", "19:00"), at("2026-06-01T20:00:00+02:00"), "Europe/Berlin");
    assert.ok(status.status === "running");
    assert.equal(status.eatingOccurrence.localStartDate, "2026-06-02");
    assert.equal(status.previousTransition.kind, "fasting-start");
    assert.equal(status.nextTransition.kind, "eating-start");
  });
});

describe("asked twice in one tick", () => {
  const kept = schedule("09:00", "19:00");
  const now = at("2026-06-01T12:00:00+02:00");

  test("the same schedule, instant and zone answer the status already resolved", () => {
    assert.equal(computeStatus(kept, now, "Europe/Berlin"), computeStatus(kept, now, "Europe/Berlin"));
  });

  const changes: Array<[string, () => ClockStatus]> = [
    ["another instant", () => computeStatus(kept, now + 1, "Europe/Berlin")],
    ["another zone", () => computeStatus(kept, now, "Europe/Paris")],
    ["another schedule with the same times", () => computeStatus(schedule("09:00", "19:00"), now, "Europe/Berlin")],
  ];
  for (const [what, ask] of changes) {
    test(`${what} resolves anew`, () => {
      const first = computeStatus(kept, now, "Europe/Berlin");
      const next = ask();
      assert.notEqual(next, first);
      assert.deepEqual(summary(next), summary(first));
    });
  }
});

describe("ticking through the days with one schedule", () => {
  // Each instant also a millisecond before it, so every local midnight is met from both sides;
  // the last Sunday of March 2026 skips 02:00 in Berlin.
  const instants: number[] = [];
  for (let step = 0; step < 4 * 48; step += 1) {
    const instant = at("2026-03-27T23:30:00+01:00") + step * 1_800_000;
    instants.push(instant - 1, instant);
  }
  const schedules: Array<[string, () => Schedule]> = [
    ["an ordinary window", () => schedule("09:00", "19:00")],
    ["a window over midnight", () => schedule("22:00", "06:00")],
    ["a window over the skipped hour", () => schedule("01:00", "05:00")],
    ["a window that starts in the skipped hour", () => schedule("02:30", "03:00")],
  ];
  for (const [what, make] of schedules) {
    test(`${what} reads as a fresh schedule at every instant`, () => {
      // One schedule ticked through first, then a new schedule at each instant.
      const kept = make();
      const ticked = instants.map((instant) => computeStatus(kept, instant, "Europe/Berlin"));
      instants.forEach((instant, index) => {
        const fresh = computeStatus(make(), instant, "Europe/Berlin");
        assert.deepEqual(ticked[index], fresh, new Date(instant).toISOString());
      });
    });
  }
});
