import assert from "node:assert/strict";
import { describe, test } from "node:test";

import {
  ClockStore,
  pruneSessions,
  storeMessages,
  type StateRepository,
  type StateResult,
} from "../../src/clock";
import { defaultPreferences, type Data } from "../../src/device-time";
import { clockDocument, ended, recording, schedule, settingsBackup, withHistory } from "../device-time/fixtures";

const now = 1_800_000_000_000;
const day = 86_400_000;

type Operation = "read" | "commit" | "clear";

// A repository that answers from a script per operation and records every call. Commits that
// have no scripted answer succeed with a fresh revision.
class FakeRepository implements StateRepository {
  calls: Array<[Operation, ...unknown[]]> = [];
  script: Record<Operation, StateResult[]> = { read: [], commit: [], clear: [] };
  #revisions = 0;

  answer(operation: Operation, ...results: StateResult[]): this {
    this.script[operation].push(...results);
    return this;
  }

  #next(operation: Operation): Promise<StateResult> {
    const scripted = this.script[operation].shift();
    if (scripted !== undefined) return Promise.resolve(structuredClone(scripted));
    this.#revisions += 1;
    return Promise.resolve({ ok: true, value: { revision: `rev-${this.#revisions}`, data: null } });
  }

  read(): Promise<StateResult> {
    this.calls.push(["read"]);
    return this.#next("read");
  }

  commit(expected: string, data: Data): Promise<StateResult> {
    this.calls.push(["commit", expected, structuredClone(data)]);
    return this.#next("commit");
  }

  clear(expected: string): Promise<StateResult> {
    this.calls.push(["clear", expected]);
    return this.#next("clear");
  }
}

const snapshot = (revision: string, data: Data | null): StateResult => ({ ok: true, value: { revision, data } });
const failure = (reason: "unavailable" | "denied" | "failed" | "conflict" | "invalid-data"): StateResult => ({
  ok: false,
  reason,
});
const setSchedule = (start: string, end: string) => (preferences: ReturnType<typeof defaultPreferences>) => ({
  ...preferences,
  schedule: schedule(start, end),
});

async function loaded(repository: FakeRepository): Promise<{ store: ClockStore; changes: () => number }> {
  const store = new ClockStore(repository, { now: () => now });
  let changes = 0;
  store.addEventListener("change", () => (changes += 1));
  await store.load();
  return { store, changes: () => changes };
}

const commits = (repository: FakeRepository): unknown[][] => repository.calls.filter(([operation]) => operation === "commit");

describe("first read", () => {
  const cases: Array<[string, StateResult, string, string, string]> = [
    ["no stored document", snapshot("empty", null), "session-only", "empty", ""],
    ["a stored document", snapshot("rev-a", clockDocument()), "saved", "rev-a", ""],
    ["a stored document with history on", snapshot("rev-a", withHistory([])), "protected", "rev-a", storeMessages.history],
    ["a stored document the backend refuses", failure("invalid-data"), "protected", "reset-invalid-state", storeMessages.unreadable],
    ["an unusable database", failure("unavailable"), "protected", "unavailable", storeMessages.unreadable],
  ];
  for (const [what, answer, saving, revision, message] of cases) {
    test(`${what}: ${saving} at revision ${revision}`, async () => {
      const { store, changes } = await loaded(new FakeRepository().answer("read", answer));
      assert.deepEqual([store.saving, store.revision, store.message, changes()], [saving, revision, message, 1]);
      if (saving === "protected") assert.deepEqual(store.preferences, defaultPreferences());
    });
  }
});

describe("edits", () => {
  test("the first edit commits against the empty revision, the next against the answered one", async () => {
    const repository = new FakeRepository().answer("read", snapshot("empty", null));
    const { store } = await loaded(repository);
    const [first, second] = await Promise.all([
      store.update(setSchedule("09:00", "19:00")),
      store.update(setSchedule("10:00", "18:00")),
    ]);
    assert.deepEqual([first, second, store.saving, store.revision], [true, true, "saved", "rev-2"]);
    assert.deepEqual(commits(repository).map((call) => call[1]), ["empty", "rev-1"]);
    const sent = commits(repository)[1]?.[2] as Data;
    assert.deepEqual(sent.preferences.schedule, schedule("10:00", "18:00"));
    assert.deepEqual(sent.sessions, []);
  });

  test("an edit works on a copy of the preferences", async () => {
    const { store } = await loaded(new FakeRepository().answer("read", snapshot("empty", null)));
    const before = store.preferences;
    await store.update((preferences) => {
      preferences.sound.volume = 1;
      return preferences;
    });
    assert.equal(before.sound.volume, 0.2);
    assert.equal(store.preferences.sound.volume, 1);
  });

  test("a failed commit keeps the edit and retry sends the same document against the same revision", async () => {
    const repository = new FakeRepository().answer("read", snapshot("rev-a", clockDocument())).answer("commit", failure("failed"));
    const { store } = await loaded(repository);
    assert.equal(await store.update(setSchedule("10:00", "18:00")), false);
    assert.deepEqual([store.saving, store.message], ["failed", storeMessages.commitFailed]);
    assert.deepEqual(store.preferences.schedule, schedule("10:00", "18:00"));
    assert.equal(await store.retry(), true);
    const [failed, retried] = commits(repository);
    assert.deepEqual(retried, failed);
    assert.equal(store.saving, "saved");
  });

  const conflicts: Array<[string, StateResult, string, unknown]> = [
    ["the re-read finds another window's settings", snapshot("rev-b", clockDocument({ schedule: schedule("07:00", "15:00") })), "saved", schedule("07:00", "15:00")],
    ["the re-read finds the clock reset", snapshot("rev-b", null), "session-only", null],
    ["the re-read fails", failure("unavailable"), "protected", schedule("10:00", "18:00")],
  ];
  for (const [what, reread, saving, shown] of conflicts) {
    test(`a conflict where ${what}: ${saving}`, async () => {
      const repository = new FakeRepository()
        .answer("read", snapshot("rev-a", clockDocument()), reread)
        .answer("commit", failure("conflict"));
      const { store } = await loaded(repository);
      assert.equal(await store.update(setSchedule("10:00", "18:00")), false);
      assert.deepEqual([store.saving, store.message], [saving, storeMessages.commitConflict]);
      assert.deepEqual(store.preferences.schedule, shown);
    });
  }

  const protectedStarts: Array<[string, StateResult]> = [
    ["unreadable stored data", failure("invalid-data")],
    ["a stored document with history on", snapshot("rev-a", withHistory([]))],
  ];
  for (const [what, answer] of protectedStarts) {
    test(`with ${what} edits show but nothing is sent`, async () => {
      const repository = new FakeRepository().answer("read", answer);
      const { store } = await loaded(repository);
      assert.equal(await store.update(setSchedule("10:00", "18:00")), false);
      assert.deepEqual(store.preferences.schedule, schedule("10:00", "18:00"));
      assert.deepEqual([store.saving, commits(repository).length], ["protected", 0]);
    });
  }

  test("an edit that raises reaches its caller and does not stop the queue", async () => {
    const { store } = await loaded(new FakeRepository().answer("read", snapshot("empty", null)));
    const broken = store.update(() => {
      throw new Error("broken edit");
    });
    const next = store.update(setSchedule("10:00", "18:00"));
    await assert.rejects(broken, { message: "broken edit" });
    assert.equal(await next, true);
  });
});

describe("the device zone", () => {
  const cases: Array<[string, boolean, string]> = [
    ["Asia/Tokyo", true, "Asia/Tokyo"],
    ["+01:00", false, "Europe/Berlin"],
    ["", false, "Europe/Berlin"],
  ];
  for (const [zone, stored, kept] of cases) {
    test(`${zone || "an empty zone"} is ${stored ? "stored" : "never stored"}`, async () => {
      const repository = new FakeRepository().answer("read", snapshot("rev-a", clockDocument()));
      const { store } = await loaded(repository);
      assert.equal(await store.followTimeZone(zone), stored);
      assert.equal(store.preferences.lastKnownTimeZone, kept);
      assert.equal(commits(repository).length, stored ? 1 : 0);
      // A later edit still saves.
      assert.equal(await store.update(setSchedule("10:00", "18:00")), true);
    });
  }
});

describe("re-read on request", () => {
  test("nothing changed: no adoption, no message, but a change event", async () => {
    const repository = new FakeRepository().answer("read", snapshot("rev-a", clockDocument()), snapshot("rev-a", clockDocument({ schedule: null })));
    const { store, changes } = await loaded(repository);
    await store.externalChange();
    assert.deepEqual([store.message, store.preferences.schedule, changes()], ["", schedule("09:00", "19:00"), 2]);
  });

  test("after an unusable first read, a successful re-read adopts the document and saving works again", async () => {
    const repository = new FakeRepository().answer("read", failure("unavailable"), snapshot("rev-b", clockDocument()));
    const { store } = await loaded(repository);
    await store.externalChange();
    assert.deepEqual([store.saving, store.revision, store.message], ["saved", "rev-b", storeMessages.adopted]);
    assert.equal(await store.update(setSchedule("10:00", "18:00")), true);
    assert.equal(commits(repository)[0]?.[1], "rev-b");
  });

  test("a failing re-read protects the store", async () => {
    const repository = new FakeRepository().answer("read", snapshot("rev-a", clockDocument()), failure("failed"));
    const { store } = await loaded(repository);
    await store.externalChange();
    assert.deepEqual([store.saving, store.message], ["protected", storeMessages.rereadFailed]);
  });
});

describe("reset", () => {
  const cases: Array<[string, StateResult, string, boolean, string, string]> = [
    ["unreadable stored data", failure("invalid-data"), "reset-invalid-state", true, "session-only", storeMessages.cleared],
    ["an unusable database", failure("unavailable"), "unavailable", false, "protected", storeMessages.clearFailed],
  ];
  for (const [what, first, expected, cleared, saving, message] of cases) {
    test(`after ${what} a reset sends ${expected}`, async () => {
      const repository = new FakeRepository().answer("read", first);
      if (!cleared) repository.answer("clear", failure("unavailable"));
      const { store } = await loaded(repository);
      assert.equal(await store.forget(), cleared);
      assert.deepEqual(repository.calls.at(-1), ["clear", expected]);
      assert.deepEqual([store.saving, store.message], [saving, message]);
      if (cleared) assert.equal(store.revision, "rev-1");
    });
  }

  test("a reset conflict leaves everything as it was", async () => {
    const repository = new FakeRepository().answer("read", snapshot("rev-a", clockDocument())).answer("clear", failure("conflict"));
    const { store } = await loaded(repository);
    assert.equal(await store.forget(), false);
    assert.deepEqual(
      [store.saving, store.revision, store.message, store.preferences.schedule],
      ["saved", "rev-a", storeMessages.clearConflict, schedule("09:00", "19:00")],
    );
  });

  test("a successful reset returns to the defaults", async () => {
    const { store } = await loaded(new FakeRepository().answer("read", snapshot("rev-a", clockDocument())));
    assert.equal(await store.forget(), true);
    assert.deepEqual([store.preferences, store.saving], [defaultPreferences(), "session-only"]);
  });
});

describe("backups", () => {
  const backup = { ...settingsBackup(now - day), settings: { ...settingsBackup(now - day).settings, schedule: schedule("11:00", "19:00") } };

  test("a restore replaces the settings and keeps the storage choices", async () => {
    const repository = new FakeRepository().answer("read", snapshot("rev-a", clockDocument({ schedule: null })));
    const { store } = await loaded(repository);
    assert.equal(await store.restore(backup), true);
    assert.deepEqual(store.preferences.schedule, schedule("11:00", "19:00"));
    assert.deepEqual(store.preferences.storage, { rememberSettings: true, historyEnabled: false });
  });

  test("a restore whose commit fails rolls back to the previous settings", async () => {
    const repository = new FakeRepository().answer("read", snapshot("rev-a", clockDocument())).answer("commit", failure("unavailable"));
    const { store } = await loaded(repository);
    assert.equal(await store.restore(backup), false);
    assert.deepEqual([store.saving, store.preferences.schedule], ["failed", schedule("09:00", "19:00")]);
  });

  test("a restore while protected keeps the restored settings unsaved", async () => {
    const repository = new FakeRepository().answer("read", failure("unavailable"));
    const { store } = await loaded(repository);
    assert.equal(await store.restore(backup), false);
    assert.deepEqual([store.saving, store.preferences.schedule], ["protected", schedule("11:00", "19:00")]);
  });

  const refused: Array<[string, unknown]> = [
    ["a backup with history", { ...backup, kind: "settings-and-history", sessions: [] }],
    ["a backup from the future", settingsBackup(now + 1)],
  ];
  for (const [what, given] of refused) {
    test(`${what} is not restored`, async () => {
      const repository = new FakeRepository().answer("read", snapshot("rev-a", clockDocument()));
      const { store } = await loaded(repository);
      assert.equal(await store.restore(given as never), false);
      assert.deepEqual([store.preferences, commits(repository).length], [clockDocument().preferences, 0]);
    });
  }

  test("an export is a settings backup in declared key order", async () => {
    const { store } = await loaded(new FakeRepository().answer("read", snapshot("rev-a", clockDocument())));
    const exported = store.export();
    assert.deepEqual(exported, settingsBackup(now));
    assert.deepEqual(Object.keys(exported.settings), ["schedule", "lastKnownTimeZone", "display", "sound"]);
    assert.deepEqual(store.previewImport(JSON.stringify(exported)), { ok: true, value: exported });
  });
});

describe("pruneSessions", () => {
  test("drops ended sessions older than 90 days and keeps a recording one", () => {
    const old = ended(1, now - 100 * day, now - 90 * day);
    const recent = ended(2, now - 90 * day, now - 90 * day + 1);
    const running = recording(3, now - 100 * day);
    assert.deepEqual(pruneSessions([old, recent, running], now), [recent, running]);
  });
});
