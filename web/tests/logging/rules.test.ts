import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { acceptRecords, localDateOf, passphraseAcceptable } from "../../src/logging/rules";
import { DailyLog, TrackerRecords, TrackerResponse } from "../../src/logging/schemas";
import { dailyLog, day, emptyRecords, freshId, locked, now, records, unlocked } from "./fixtures";

describe("passphraseAcceptable", () => {
  const cases: Array<[string, string, boolean]> = [
    ["11 characters", "a".repeat(11), false],
    ["12 characters", "a".repeat(12), true],
    ["12 code points of two UTF-16 units", "\u{1F600}".repeat(12), true],
    ["11 code points of two UTF-16 units", "\u{1F600}".repeat(11), false],
    ["1024 bytes", "a".repeat(1024), true],
    ["1025 bytes", "a".repeat(1023) + "\u00e9", false],
    ["white space only", " \u00a0\u3000\ufeff".repeat(4), false],
    ["spaces around a letter", `${" ".repeat(11)}x`, true],
  ];
  for (const [name, text, expected] of cases) {
    test(name, () => assert.equal(passphraseAcceptable(text), expected));
  }
});

describe("localDateOf", () => {
  test("answers the zone's calendar date, days back", () => {
    const instant = Date.UTC(2027, 0, 15, 23, 30);
    assert.equal(localDateOf(instant, "UTC"), "2027-01-15");
    assert.equal(localDateOf(instant, "Asia/Tokyo"), "2027-01-16");
    assert.equal(localDateOf(instant, "America/New_York", 89), "2026-10-18");
  });
});

describe("DailyLog", () => {
  const cases: Array<[string, Partial<DailyLog> & Record<string, unknown>, boolean]> = [
    ["weight only", { followedPlan: null }, true],
    ["plan only", { weight: null }, true],
    ["neither", { weight: null, followedPlan: null }, false],
    ["a date that does not exist", { date: "2027-02-29" }, false],
    ["a date before 1970", { date: "1969-12-31" }, false],
    ["a date after 2099", { date: "2100-01-01" }, false],
    ["the kg limit", { weight: { value: 1000, unit: "kg" } }, true],
    ["past the kg limit", { weight: { value: 1000.01, unit: "kg" } }, false],
    ["the lb limit", { weight: { value: 2205, unit: "lb" } }, true],
    ["a zero weight", { weight: { value: 0, unit: "kg" } }, false],
    ["an unknown zone", { timeZone: "Mars/Olympus" }, false],
    ["an extra key", { note: "x" }, false],
  ];
  for (const [name, fields, expected] of cases) {
    test(name, () => assert.equal(DailyLog.safeParse(dailyLog("2027-01-10", fields)).success, expected));
  }
});

describe("TrackerRecords", () => {
  const session = (startedAtMs: number, endedAtMs: number | null) => ({
    schemaVersion: 1,
    id: freshId(),
    startedAtMs,
    timeZone: "UTC",
    ...(endedAtMs === null ? { status: "recording" } : { status: "ended", endedAtMs }),
  });
  const entry = (recordedAtMs: number, link: { kind: string; id: string } | null) => ({
    schemaVersion: 2,
    id: freshId(),
    mode: link?.kind ?? "fasting-session",
    session: link,
    recordedAtMs,
    timeZone: "UTC",
    kind: "note",
    text: "Felt fine",
  });

  test("accepts sessions in order with entries inside them", () => {
    const first = session(now - 3 * day, now - 2 * day);
    const second = session(now - day, null);
    const document = {
      ...emptyRecords(),
      fastingSessions: [second, first],
      entries: [entry(now - 2.5 * day, { kind: "fasting-session", id: first.id }), entry(now, { kind: "fasting-session", id: second.id })],
    };
    assert.equal(TrackerRecords.safeParse(document).success, true);
  });

  const refused: Array<[string, () => object]> = [
    ["overlapping sessions", () => ({ ...emptyRecords(), fastingSessions: [session(now - 3 * day, now - day), session(now - 2 * day, null)] })],
    ["a recording session before another", () => ({ ...emptyRecords(), fastingSessions: [session(now - 3 * day, null), session(now - day, null)] })],
    [
      "an entry outside its session",
      () => {
        const ended = session(now - 3 * day, now - 2 * day);
        return { ...emptyRecords(), fastingSessions: [ended], entries: [entry(now - day, { kind: "fasting-session", id: ended.id })] };
      },
    ],
    [
      "a link to the other list",
      () => {
        const ended = session(now - 3 * day, now - 2 * day);
        return { ...emptyRecords(), fastingSessions: [ended], entries: [{ ...entry(now - 2.5 * day, { kind: "daily-window", id: ended.id }) }] };
      },
    ],
    ["two logs of one date", () => records([dailyLog("2027-01-10"), dailyLog("2027-01-10", { timeZone: "Asia/Tokyo" })])],
    [
      "an entry and a log sharing an id",
      () => {
        const log = dailyLog("2027-01-10");
        return { ...records([log]), entries: [{ ...entry(now - day, null), id: log.id }] };
      },
    ],
    ["an untrimmed note", () => ({ ...emptyRecords(), entries: [{ ...entry(now - day, null), text: " Felt fine" }] })],
    ["schema version 2", () => ({ ...emptyRecords(), schemaVersion: 2 })],
  ];
  for (const [name, make] of refused) {
    test(`refuses ${name}`, () => assert.equal(TrackerRecords.safeParse(make()).success, false));
  }
});

describe("acceptRecords", () => {
  test("accepts a log of today in its own zone, refuses one of tomorrow", () => {
    // 2027-01-15 12:00 UTC is already the 16th in Kiritimati (UTC+14).
    assert.ok(acceptRecords(records([dailyLog("2027-01-16", { timeZone: "Pacific/Kiritimati" })]), now));
    assert.equal(acceptRecords(records([dailyLog("2027-01-16")]), now), null);
  });

  test("refuses sessions and entries from after now, and a now out of range", () => {
    const future = { schemaVersion: 1, id: freshId(), startedAtMs: now + 1, timeZone: "UTC", status: "recording" };
    assert.equal(acceptRecords({ ...emptyRecords(), fastingSessions: [future] }, now), null);
    assert.equal(acceptRecords(emptyRecords(), -1), null);
    assert.ok(acceptRecords(emptyRecords(), now));
  });
});

describe("TrackerResponse", () => {
  test("holds records only when unlocked", () => {
    assert.ok(TrackerResponse.safeParse(locked()).success);
    assert.ok(TrackerResponse.safeParse(unlocked(1)).success);
    assert.equal(TrackerResponse.safeParse({ ...locked(), records: emptyRecords() }).success, false);
    assert.equal(TrackerResponse.safeParse({ ...unlocked(1), lease: null }).success, false);
    assert.equal(TrackerResponse.safeParse({ ...locked(), revision: "short" }).success, false);
  });
});
