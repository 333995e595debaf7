import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { maxBackupLength, parseSettingsBackup } from "../../src/device-time";
import { ended, settingsBackup } from "./fixtures";

const now = 1_800_000_000_000;
const created = now - 60_000;
const backup = settingsBackup(created);
const history = { ...backup, kind: "settings-and-history", sessions: [ended(1, created - 7_200_000, created - 3_600_000)] };
const json = (value: unknown): string => JSON.stringify(value);

// Padding after the JSON keeps the text valid while fixing its length.
const padded = (length: number): string => json(backup).padEnd(length, " ");

describe("parseSettingsBackup", () => {
  const { lastKnownTimeZone: _, ...settingsWithoutZone } = backup.settings;
  const cases: Array<[string, string, number, string]> = [
    ["a settings backup", json(backup), now, "ok"],
    ["a settings and history backup", json(history), now, "ok"],
    ["a text of exactly the limit", padded(maxBackupLength), now, "ok"],
    ["a text one character over the limit", padded(maxBackupLength + 1), now, "too-large"],
    ["an instant in the year 2100", json(backup), 4_102_444_800_000, "invalid-time"],
    ["a text that is not JSON", "{", now, "invalid-format"],
    ["version 2 with other keys wrong", json({ schemaVersion: 2, format: "other" }), now, "unsupported-version"],
    ["the version as text", json({ ...backup, schemaVersion: "1" }), now, "unsupported-version"],
    ["a top-level array", json([backup]), now, "invalid-format"],
    ["a top-level number", "1", now, "invalid-format"],
    ["null", "null", now, "invalid-format"],
    ["a settings backup with sessions", json({ ...backup, sessions: [] }), now, "invalid-format"],
    ["settings without the zone key", json({ ...backup, settings: settingsWithoutZone }), now, "invalid-format"],
    [
      "a session ending after the export",
      json({ ...history, sessions: [ended(1, created - 1000, created + 1)] }),
      now + 10_000,
      "invalid-format",
    ],
    ["an export created after now", json(backup), created - 1, "invalid-time"],
  ];
  for (const [what, text, instant, expected] of cases) {
    test(`${what}: ${expected}`, () => {
      const result = parseSettingsBackup(text, instant);
      assert.equal(result.ok ? "ok" : result.reason, expected);
    });
  }

  test("answers the backup with its keys in declared order", () => {
    const { kind, settings, createdAtMs, schemaVersion, format } = backup;
    const result = parseSettingsBackup(json({ kind, settings, createdAtMs, schemaVersion, format }), now);
    assert.ok(result.ok);
    assert.deepEqual(Object.keys(result.value), ["format", "schemaVersion", "createdAtMs", "settings", "kind"]);
    assert.deepEqual(result.value, backup);
  });
});
