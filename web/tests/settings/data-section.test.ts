import assert from "node:assert/strict";
import { afterEach, describe, test } from "node:test";

import { defaultPreferences, type Schedule } from "../../src/device-time";
import { mountSettings, now, preferencesWith, settle } from "./fixtures";

afterEach(() => {
  document.body.replaceChildren();
});

function backupText(schedule: Schedule | null, kind: "settings" | "settings-and-history" = "settings"): string {
  const { display, sound } = defaultPreferences();
  const backup: Record<string, unknown> = {
    format: "nimbrel-backup",
    schemaVersion: 1,
    createdAtMs: now - 1000,
    settings: { schedule, lastKnownTimeZone: "Europe/Berlin", display: { ...display, theme: "dark" }, sound },
    kind,
  };
  if (kind === "settings-and-history") backup.sessions = [];
  return JSON.stringify(backup);
}

const lateWindow: Schedule = {
  schemaVersion: 1,
  eatingStart: "20:00",
  eatingEnd: "04:00",
  timeZonePolicy: "follow-device",
  enabled: false,
};

const reviewDialog = () => document.querySelector<HTMLDialogElement>("dialog");

describe("saving state", () => {
  test("each state has its line", async () => {
    const m = await mountSettings();
    const cases: Array<[typeof m.store.saving, string]> = [
      ["saved", "\u2713 Saved on this device"],
      ["failed", "Could not save. Keep this page open and retry."],
      ["protected", "Saving unavailable. Existing data is unchanged."],
      ["saving", "Saving\u2026"],
      ["session-only", "Changes save automatically."],
    ];
    for (const [state, line] of cases) {
      m.store.saving = state;
      m.store.changed();
      assert.equal(m.find(".status-line").textContent, line, state);
    }
  });

  test("only a failed save offers a retry, which saves again", async () => {
    const m = await mountSettings(null);
    assert.throws(() => m.button("Retry saving"));
    m.backend.commitAnswer = "failed";
    await m.store.update((p) => ({ ...p, display: { ...p.display, theme: "light" } }));
    assert.equal(m.button("Retry saving").className, "button secondary");
    m.backend.commitAnswer = "ok";
    m.button("Retry saving").click();
    await settle();
    assert.equal(m.find(".status-line").textContent, "\u2713 Saved on this device");
    assert.equal(m.backend.data?.preferences.display.theme, "light");
    assert.throws(() => m.button("Retry saving"));
  });
});

describe("backups", () => {
  test("the tools sit in a closed section with the privacy note", async () => {
    const m = await mountSettings();
    const tools = m.find<HTMLDetailsElement>("details.data-tools");
    assert.equal(tools.open, false);
    assert.equal(tools.querySelector("summary")?.textContent, "Backup and reset");
    assert.equal(
      tools.querySelector("p.small.muted")?.textContent,
      "Save a copy of your settings or move them to another device. These files are not encrypted; keep them private.",
    );
    assert.deepEqual(
      [...tools.querySelectorAll("button")].map((b) => [b.textContent, b.className]),
      [
        ["Save backup", "button secondary"],
        ["Restore backup", "button secondary"],
        ["Open Fasting tracker", "button secondary"],
        ["Reset clock", "text-button danger-text"],
      ],
    );
  });

  test("Save backup writes the settings export indented by two spaces and reports the answer", async () => {
    const m = await mountSettings(preferencesWith((p) => (p.display.theme = "dark")));
    m.button("Save backup").click();
    await settle();
    const written = m.calls[0]!.slice("saveFile ".length);
    const backup = JSON.parse(written);
    assert.equal(written, JSON.stringify(backup, null, 2));
    assert.equal(backup.kind, "settings");
    assert.equal(backup.settings.display.theme, "dark");
    assert.equal(backup.createdAtMs, now);

    m.answers.saveFile = async () => false;
    m.button("Save backup").click();
    await settle();
    m.answers.saveFile = () => Promise.reject("failed");
    m.button("Save backup").click();
    await settle();
    assert.deepEqual(m.messages, ["Backup file saved.", "Backup canceled or unavailable.", "Unable to save a backup."]);
  });

  test("an unreadable, cancelled, refused or history backup changes nothing and opens no dialog", async () => {
    const m = await mountSettings();
    const cases: Array<[() => Promise<string | null>, string | undefined]> = [
      [() => Promise.reject("too-large"), "Cannot open this file. Choose a settings backup smaller than 1 MB."],
      [async () => null, undefined],
      [async () => "{ not json", "Cannot restore this file: invalid format. Nothing changed."],
      [async () => "x".repeat(1_048_577), "Cannot restore this file: too large. Nothing changed."],
      [async () => JSON.stringify({ schemaVersion: 2 }), "Cannot restore this file: unsupported version. Nothing changed."],
      [async () => backupText(lateWindow).replace(String(now - 1000), String(now + 60_000)), "Cannot restore this file: invalid time. Nothing changed."],
      [async () => backupText(lateWindow, "settings-and-history"), "Enable history before restoring this backup. Nothing changed."],
    ];
    for (const [answer, message] of cases) {
      m.messages.length = 0;
      m.answers.readFile = answer;
      m.button("Restore backup").click();
      await settle();
      assert.deepEqual(m.messages, message === undefined ? [] : [message]);
      assert.equal(reviewDialog(), null);
    }
    assert.equal(m.backend.commits.length, 0);
    assert.equal(m.calls.includes("resetReminders"), false);
  });

  test("a backup is reviewed first; Cancel keeps everything as it was", async () => {
    const m = await mountSettings();
    m.answers.readFile = async () => backupText(lateWindow);
    m.button("Restore backup").click();
    await settle();
    const dialog = reviewDialog();
    assert.ok(dialog);
    assert.equal(dialog.open, true);
    assert.equal(dialog.querySelector("h2")?.textContent, "Review backup");
    assert.deepEqual(
      [...dialog.querySelectorAll(":scope > p")].map((p) => p.textContent),
      [
        "Daily window: 20:00\u201304:00 next day. Paused.",
        "Replaces your schedule, display, and sound settings. Your analytics and history choices stay the same. End or discard any active recording first.",
      ],
    );
    assert.deepEqual([...dialog.querySelectorAll(".actions button")].map((b) => b.textContent), ["Cancel", "Replace with backup"]);
    m.button("Cancel").click();
    assert.equal(reviewDialog(), null);
    assert.equal(m.backend.commits.length, 0);
  });

  test("a backup without a window says so", async () => {
    const m = await mountSettings();
    m.answers.readFile = async () => backupText(null);
    m.button("Restore backup").click();
    await settle();
    assert.equal(reviewDialog()?.querySelector(":scope > p")?.textContent, "No daily window in this backup.");
  });

  test("Replace with backup resets the reminders, restores, closes and reports", async () => {
    const m = await mountSettings();
    m.answers.readFile = async () => backupText({ ...lateWindow, enabled: true });
    m.button("Restore backup").click();
    await settle();
    assert.equal(reviewDialog()?.querySelector(":scope > p")?.textContent, "Daily window: 20:00\u201304:00 next day. Running.");
    m.button("Replace with backup").click();
    await settle();
    assert.equal(reviewDialog(), null);
    assert.ok(m.calls.includes("resetReminders"));
    assert.deepEqual(m.backend.data?.preferences.schedule, { ...lateWindow, enabled: true });
    assert.equal(m.backend.data?.preferences.display.theme, "dark");
    assert.deepEqual(m.messages, ["Backup restored."]);

    m.backend.commitAnswer = "failed";
    m.answers.readFile = async () => backupText(null);
    m.button("Restore backup").click();
    await settle();
    m.button("Replace with backup").click();
    await settle();
    assert.equal(m.messages.at(-1), "Backup could not be restored. Check the storage or recording message.");
    assert.deepEqual(m.store.preferences.schedule, { ...lateWindow, enabled: true });
  });
});

describe("reset", () => {
  test("with tracker records nothing is deleted and no confirmation is asked", async () => {
    const m = await mountSettings();
    for (const answer of [async () => false, () => Promise.reject(new Error("unavailable"))]) {
      m.messages.length = 0;
      m.answers.prepareReset = answer;
      m.button("Reset clock").click();
      await settle();
      assert.deepEqual(m.messages, [
        "Delete your logs in Fasting tracker before resetting. If the tracker is unavailable, reset stays blocked to protect your records.",
      ]);
      assert.equal(document.querySelector("dialog"), null);
    }
    assert.equal(m.bridge.calls.some((call) => call.cmd === "clear_state"), false);
  });

  test("a refused confirmation stops; a confirmed one clears the clock back to its defaults", async () => {
    const m = await mountSettings(
      preferencesWith((p) => {
        p.schedule = { ...lateWindow, enabled: true };
        p.display.theme = "dark";
      }),
    );
    m.button("Reset clock").click();
    await settle();
    let dialog = document.querySelector("dialog");
    assert.equal(dialog?.querySelector("h2")?.textContent, "Reset this clock?");
    assert.equal(
      dialog?.querySelector("p")?.textContent,
      "Deletes your schedule, settings, and history on this device, including other open windows. Keeps your analytics choice and exported backups.",
    );
    m.button("Cancel").click();
    await settle();
    assert.equal(m.bridge.calls.some((call) => call.cmd === "clear_state"), false);

    m.button("Reset clock").click();
    await settle();
    dialog = document.querySelector("dialog");
    m.button("Delete and reset").click();
    await settle();
    assert.ok(m.audio.calls.includes("stop"));
    assert.ok(m.calls.includes("resetReminders"));
    assert.equal(m.bridge.calls.filter((call) => call.cmd === "clear_state").length, 1);
    assert.deepEqual(m.store.preferences, defaultPreferences());
    assert.equal(m.find(".status-line").textContent, "Changes save automatically.");
    assert.equal(m.find<HTMLSelectElement>("#theme").value, "system");
  });

  test("Open Fasting tracker opens the tracker", async () => {
    const m = await mountSettings();
    assert.equal(
      m.find("details.data-tools p.muted:not(.small)").textContent,
      "Manage tracker records in Fasting tracker. Delete them there before resetting the clock.",
    );
    m.button("Open Fasting tracker").click();
    assert.deepEqual(m.calls, ["logging.open"]);
  });
});
