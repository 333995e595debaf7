import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { ClockTime, Data, SessionId, Sound, TimeZoneName, validateState } from "../../src/device-time";
import { clockDocument, ended, recording, withHistory } from "./fixtures";

const now = 1_800_000_000_000;
const hour = 3_600_000;

describe("basic schemas", () => {
  const cases: Array<[string, { safeParse(value: unknown): { success: boolean } }, unknown, boolean]> = [
    ["UTC", TimeZoneName, "UTC", true],
    ["a zone name", TimeZoneName, "Pacific/Apia", true],
    ["a zone name in lower case", TimeZoneName, "europe/berlin", true],
    ["an offset zone", TimeZoneName, "+01:00", false],
    ["an empty zone", TimeZoneName, "", false],
    ["an unknown zone", TimeZoneName, "Mars/Olympus_Mons", false],
    ["a 101-character zone", TimeZoneName, `A${"a".repeat(100)}`, false],
    ["midnight", ClockTime, "00:00", true],
    ["the last minute", ClockTime, "23:59", true],
    ["hour 24", ClockTime, "24:00", false],
    ["minute 60", ClockTime, "23:60", false],
    ["an unpadded hour", ClockTime, "9:00", false],
    ["an unpadded minute", ClockTime, "09:0", false],
    ["a leading blank", ClockTime, " 09:00", false],
    ["a version-4 id in capitals", SessionId, "A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11", true],
    ["the nil id", SessionId, "00000000-0000-0000-0000-000000000000", true],
    ["the all-f id", SessionId, "ffffffff-ffff-ffff-ffff-ffffffffffff", true],
    ["the all-f id in capitals", SessionId, "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", false],
    ["version digit 9", SessionId, "a0eebc99-9c0b-9ef8-bb6d-6bb9bd380a11", false],
    ["variant digit c", SessionId, "a0eebc99-9c0b-4ef8-cb6d-6bb9bd380a11", false],
    ["an id in braces", SessionId, "{a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11}", false],
  ];
  for (const [what, schema, value, passes] of cases) {
    test(`${what} ${passes ? "passes" : "fails"}`, () => {
      assert.equal(schema.safeParse(value).success, passes);
    });
  }

  const sound = clockDocument().preferences.sound;
  const sounds: Array<[string, unknown, boolean]> = [
    ["volume 0", { ...sound, volume: 0 }, true],
    ["volume 1", { ...sound, volume: 1 }, true],
    ["volume 1.0000001", { ...sound, volume: 1.0000001 }, false],
    ["volume NaN", { ...sound, volume: Number.NaN }, false],
    ["quiet hours with equal bounds", { ...sound, quietHours: { start: "22:00", end: "22:00" } }, false],
    ["quiet hours over midnight", { ...sound, quietHours: { start: "22:00", end: "07:00" } }, true],
  ];
  for (const [what, value, passes] of sounds) {
    test(`sound with ${what} ${passes ? "passes" : "fails"}`, () => {
      assert.equal(Sound.safeParse(value).success, passes);
    });
  }
});

describe("validateState", () => {
  const base = clockDocument();
  const cases: Array<[string, unknown, number, "ok" | "invalid-time" | "invalid-data"]> = [
    ["a document without sessions", base, now, "ok"],
    ["an instant in the year 2100", "not even a document", 4_102_444_800_000, "invalid-time"],
    ["a fractional instant", base, now + 0.5, "invalid-time"],
    ["a negative instant", base, -1, "invalid-time"],
    ["settings that are not remembered", clockDocument({ storage: { rememberSettings: false, historyEnabled: false } }), now, "invalid-data"],
    ["sessions while history is off", clockDocument({}, [ended(1, now - 2 * hour, now - hour)]), now, "invalid-data"],
    ["sessions with history on", withHistory([ended(1, now - 2 * hour, now - hour), recording(2, now)]), now, "ok"],
    ["an earlier recording session", withHistory([recording(1, now - 2 * hour), ended(2, now - hour, now)]), now, "invalid-data"],
    ["a session starting 1 ms after now", withHistory([recording(1, now + 1)]), now, "invalid-time"],
    ["a session ending 1 ms after now", withHistory([ended(1, now - hour, now + 1)]), now, "invalid-time"],
    ["an end equal to the start", withHistory([ended(1, now - hour, now - hour)]), now, "invalid-data"],
    ["touching sessions", withHistory([ended(1, now - 2 * hour, now - hour), ended(2, now - hour, now)]), now, "ok"],
    ["overlapping sessions", withHistory([ended(1, now - 2 * hour, now - hour + 1), ended(2, now - hour, now)]), now, "invalid-data"],
    ["a repeated id", withHistory([ended(1, now - 2 * hour, now - hour), ended(1, now - hour, now)]), now, "invalid-data"],
    ["a recording session with a null end", withHistory([{ ...recording(1, now), endedAtMs: null } as never]), now, "invalid-data"],
    ["an unknown key inside sound", clockDocument({ sound: { ...base.preferences.sound, pitch: 2 } as never }), now, "invalid-data"],
    ["preferences without the schedule key", { ...base, preferences: { ...base.preferences, schedule: undefined } }, now, "invalid-data"],
    ["a schedule of null", clockDocument({ schedule: null }), now, "ok"],
    ["the version as text", { ...base, schemaVersion: "1" }, now, "invalid-data"],
    ["an offset zone as the last known zone", clockDocument({ lastKnownTimeZone: "+01:00" }), now, "invalid-data"],
    ["the array form", [1, base.preferences, []], now, "invalid-data"],
  ];
  for (const [what, value, instant, expected] of cases) {
    test(`${what}: ${expected}`, () => {
      const result = validateState(value, instant);
      assert.equal(result.ok ? "ok" : result.reason, expected);
    });
  }

  test("1000 sessions pass and 1001 fail", () => {
    const sessions = Array.from({ length: 1001 }, (_, n) => ended(n, n * 10, n * 10 + 5));
    assert.equal(validateState(withHistory(sessions.slice(0, 1000)), now).ok, true);
    assert.deepEqual(validateState(withHistory(sessions), now), { ok: false, reason: "invalid-data" });
  });

  test("answers a fresh copy with the keys in declared order", () => {
    const { sessions, preferences, schemaVersion } = clockDocument();
    const shuffled = { sessions, preferences: { ...preferences }, schemaVersion };
    const result = validateState(shuffled, now);
    assert.ok(result.ok);
    assert.notEqual(result.value.preferences, shuffled.preferences);
    assert.deepEqual(Object.keys(result.value), ["schemaVersion", "preferences", "sessions"]);
  });

  test("the sessions rule reports its own message", () => {
    const result = Data.safeParse(withHistory([ended(1, 0, 10), ended(1, 10, 20)]));
    assert.equal(result.success, false);
    assert.deepEqual(
      result.error?.issues.map((issue) => issue.message),
      ["Records must have unique IDs and non-overlapping times."],
    );
  });
});
