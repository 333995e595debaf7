import assert from "node:assert/strict";
import { describe, test } from "node:test";

import {
  minutesOfDay,
  nominalDurations,
  resolveBoundary,
  resolveOccurrence,
  scheduleFromPreset,
  transitionOf,
  windowPresets,
} from "../../src/clock";
import { at, schedule } from "../device-time/fixtures";

describe("presets and nominal durations", () => {
  const cases: Array<[string, string, string]> = [
    ["14:10", "08:00", "18:00"],
    ["16:8", "20:00", "04:00"],
    ["18:6", "12:30", "18:30"],
    ["20:4", "23:59", "03:59"],
  ];
  for (const [preset, start, end] of cases) {
    test(`preset ${preset} from ${start} ends at ${end}`, () => {
      const built = scheduleFromPreset(preset, start);
      assert.deepEqual(built, schedule(start, end));
      const { eatingMinutes } = windowPresets.find((candidate) => candidate.id === preset) ?? assert.fail();
      assert.equal(nominalDurations(built).eatingMinutes, eatingMinutes);
    });
  }

  test("an unknown preset raises", () => {
    assert.throws(() => scheduleFromPreset("12:12", "08:00"), { name: "RangeError", message: "Unknown preset." });
  });

  test("a window over midnight counts into the next day", () => {
    assert.deepEqual(nominalDurations(schedule("22:00", "06:00")), { eatingMinutes: 480, fastingMinutes: 960 });
  });

  test("a malformed time raises", () => {
    assert.throws(() => minutesOfDay("24:00"));
  });
});

describe("resolveBoundary", () => {
  const cases: Array<[string, string, string, string, string, string, boolean]> = [
    ["an ordinary time", "Europe/Berlin", "2026-06-01", "09:00", "none", "2026-06-01T09:00:00+02:00", true],
    ["Berlin's skipped hour", "Europe/Berlin", "2026-03-29", "02:30", "shifted-forward", "2026-03-29T03:30:00+02:00", true],
    ["Berlin's repeated hour", "Europe/Berlin", "2026-10-25", "02:30", "earlier-overlap", "2026-10-25T02:30:00+02:00", true],
    ["New York's skipped hour", "America/New_York", "2026-03-08", "02:30", "shifted-forward", "2026-03-08T03:30:00-04:00", true],
    ["Lord Howe's skipped half hour", "Australia/Lord_Howe", "2026-10-04", "02:15", "shifted-forward", "2026-10-04T02:45:00+11:00", true],
    ["Lord Howe's repeated half hour", "Australia/Lord_Howe", "2026-04-05", "01:45", "earlier-overlap", "2026-04-05T01:45:00+11:00", true],
    ["Apia's skipped date", "Pacific/Apia", "2011-12-30", "09:00", "shifted-forward", "2011-12-31T09:00:00+14:00", false],
  ];
  for (const [what, zone, date, time, adjustment, instant, sameDate] of cases) {
    test(`${what}: ${adjustment}`, () => {
      const boundary = resolveBoundary(date, time, zone);
      assert.equal(boundary.adjustment, adjustment);
      assert.equal(boundary.resolved.epochMilliseconds, at(instant));
      assert.equal(boundary.sameDate, sameDate);
    });
  }
});

describe("resolveOccurrence", () => {
  const workday = schedule("09:00", "19:00");

  for (const date of ["2026-01-15", "2026-03-29", "2026-10-25", "2026-12-31"]) {
    test(`Berlin 09:00 to 19:00 on ${date} is ten unadjusted hours`, () => {
      const result = resolveOccurrence(workday, date, "Europe/Berlin");
      assert.ok(result.ok);
      assert.equal(result.occurrence.actualDurationMs, 36_000_000);
      assert.deepEqual(result.occurrence.adjustments, { start: "none", end: "none" });
    });
  }

  test("a start in Berlin's skipped hour moves forward and lengthens nothing nominal", () => {
    const result = resolveOccurrence(schedule("02:30", "20:00"), "2026-03-29", "Europe/Berlin");
    assert.ok(result.ok);
    assert.deepEqual(result.occurrence, {
      id: "v1|Europe/Berlin|2026-03-29|02:30|20:00",
      localStartDate: "2026-03-29",
      timeZone: "Europe/Berlin",
      startsAtMs: at("2026-03-29T03:30:00+02:00"),
      endsAtMs: at("2026-03-29T20:00:00+02:00"),
      nominalMinutes: 1050,
      actualDurationMs: 59_400_000,
      adjustments: { start: "shifted-forward", end: "none" },
    });
  });

  test("a window over midnight ends on the next date", () => {
    const result = resolveOccurrence(schedule("22:00", "06:00"), "2026-01-31", "Asia/Tokyo");
    assert.ok(result.ok);
    assert.equal(result.occurrence.startsAtMs, at("2026-01-31T22:00:00+09:00"));
    assert.equal(result.occurrence.endsAtMs, at("2026-02-01T06:00:00+09:00"));
  });

  test("ids keep the zone and date texts as given", () => {
    const result = resolveOccurrence(workday, "2026-05-04", "europe/berlin");
    assert.ok(result.ok);
    assert.equal(result.occurrence.id, "v1|europe/berlin|2026-05-04|09:00|19:00");
    assert.deepEqual(transitionOf(result.occurrence, "fasting-start"), {
      id: "v1|europe/berlin|2026-05-04|09:00|19:00|fasting-start",
      occurrenceId: "v1|europe/berlin|2026-05-04|09:00|19:00",
      kind: "fasting-start",
      atMs: result.occurrence.endsAtMs,
    });
  });

  const failures: Array<[string, unknown, string, string, string]> = [
    ["equal start and end", schedule("09:00", "09:00"), "2026-05-04", "Europe/Berlin", "invalid-schedule"],
    ["a schedule that is not one", { eatingStart: "09:00" }, "2026-05-04", "Europe/Berlin", "invalid-schedule"],
    ["an offset zone", workday, "2026-05-04", "+01:00", "invalid-zone"],
    ["30 February", workday, "2026-02-30", "Europe/Berlin", "invalid-date"],
    ["an unpadded date", workday, "2026-5-4", "Europe/Berlin", "invalid-date"],
    ["a date with a time", workday, "2026-05-04T00:00", "Europe/Berlin", "invalid-date"],
    ["Apia's skipped date", workday, "2011-12-30", "Pacific/Apia", "skipped-date"],
    ["a window ending on Apia's skipped date", schedule("22:00", "06:00"), "2011-12-29", "Pacific/Apia", "skipped-date"],
    ["a short window inside Berlin's skipped hour", schedule("02:30", "03:00"), "2026-03-29", "Europe/Berlin", "collapsed-interval"],
  ];
  for (const [what, given, date, zone, reason] of failures) {
    test(`${what}: ${reason}`, () => {
      assert.deepEqual(resolveOccurrence(given, date, zone), { ok: false, reason });
    });
  }
});
