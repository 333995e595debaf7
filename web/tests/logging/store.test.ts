import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { storeTexts, trackerMessages, unverifiedMessage } from "../../src/logging/messages";
import { TrackerStore } from "../../src/logging/store";
import { dailyLog, emptyRecords, lease, locked, now, off, records, revision, ScriptedPort, settle, unlocked } from "./fixtures";

const passphrase = "correct horse battery";
const preview = { token: "33333333-3333-4333-8333-333333333333", sessions: 0, entries: 1, expired: 0, active: false };

function storeWith(port: ScriptedPort): { store: TrackerStore; changes: () => number } {
  const store = new TrackerStore(port, null, () => now);
  let count = 0;
  store.addEventListener("change", () => (count += 1));
  return { store, changes: () => count };
}

// A store that has already unlocked, holding these records.
async function unlockedStore(documents = emptyRecords(), port = new ScriptedPort()) {
  port.answer(locked(1), unlocked(2, documents));
  const { store, changes } = storeWith(port);
  await store.refresh();
  assert.equal(await store.unlock(passphrase), true);
  port.requests = [];
  return { store, port, changes };
}

describe("reading the state", () => {
  test("refresh sends a lock and adopts the answer", async () => {
    const port = new ScriptedPort().answer(off(1));
    const { store } = storeWith(port);
    assert.equal(store.state, "unavailable");
    assert.equal(await store.refresh(), true);
    assert.deepEqual(port.requests, [{ op: "lock" }]);
    assert.equal(store.state, "off");
    assert.equal(store.message, "");
  });

  test("an unavailable tracker stays without a value and says so", async () => {
    const port = new ScriptedPort().answer({ reject: "unavailable" }, { reject: "unavailable" });
    const { store } = storeWith(port);
    assert.equal(await store.refresh(), false);
    assert.deepEqual(port.ops(), ["lock", "lock"]);
    assert.equal(store.value, null);
    assert.equal(store.busy, false);
    assert.equal(store.message, trackerMessages.unavailable);
  });
});

describe("successful operations", () => {
  test("enroll and unlock send the revision and the passphrase", async () => {
    const port = new ScriptedPort().answer(off(1), unlocked(2), locked(3), unlocked(4));
    const { store } = storeWith(port);
    await store.refresh();
    assert.equal(await store.enroll(passphrase, true), true);
    assert.equal(store.message, storeTexts.enrolled);
    assert.equal(store.state, "unlocked");
    await store.lock();
    assert.equal(store.message, storeTexts.locked);
    assert.equal(await store.unlock(passphrase), true);
    assert.deepEqual(port.requests, [
      { op: "lock" },
      { op: "enroll", expected: revision(1), secret: passphrase, consent: true },
      { op: "lock" },
      { op: "unlock", expected: revision(3), secret: passphrase },
    ]);
    assert.equal(store.message, storeTexts.unlocked);
  });

  test("putDay replaces a log of the same id and appends a new one", async () => {
    const first = dailyLog("2027-01-10");
    const { store, port } = await unlockedStore(records([first]));
    const edited = { ...first, followedPlan: false };
    const added = dailyLog("2027-01-11");
    port.answer(unlocked(3, records([edited])), unlocked(4, records([edited, added])));
    assert.equal(await store.putDay(edited), true);
    assert.equal(await store.putDay(added), true);
    assert.deepEqual(port.requests, [
      { op: "save", expected: revision(2), lease, records: records([edited]) },
      { op: "save", expected: revision(3), lease, records: records([edited, added]) },
    ]);
    assert.equal(store.message, storeTexts.daySaved);
  });

  test("deleteDay saves the records without that log", async () => {
    const [a, b] = [dailyLog("2027-01-10"), dailyLog("2027-01-11")];
    const { store, port } = await unlockedStore(records([a, b]));
    port.answer(unlocked(3, records([b])));
    assert.equal(await store.deleteDay(a.id), true);
    assert.deepEqual(port.requests[0]?.records, records([b]));
    assert.equal(store.message, storeTexts.dayDeleted);
  });

  const unlockedOperations: Array<[string, (store: TrackerStore) => Promise<boolean>, object, unknown, string]> = [
    ["deleteLogs", (store) => store.deleteLogs(), { op: "delete", expected: revision(2), lease }, off(3), storeTexts.logsDeleted],
    [
      "changeSecret",
      (store) => store.changeSecret("old passphrase", "new passphrase!"),
      { op: "change-secret", expected: revision(2), lease, old: "old passphrase", secret: "new passphrase!" },
      unlocked(3),
      storeTexts.secretChanged,
    ],
  ];
  for (const [name, call, request, answer, message] of unlockedOperations) {
    test(name, async () => {
      const { store, port } = await unlockedStore();
      port.answer(answer);
      assert.equal(await call(store), true);
      assert.deepEqual(port.requests, [request]);
      assert.equal(store.message, message);
    });
  }

  test("forget sends the exact phrase only", async () => {
    const port = new ScriptedPort().answer(locked(1), off(2));
    const { store } = storeWith(port);
    await store.refresh();
    assert.equal(await store.forget("delete local logs"), false);
    assert.equal(await store.forget("DELETE LOCAL LOGS"), true);
    assert.deepEqual(port.requests.slice(1), [{ op: "forget", expected: revision(1), confirmation: "DELETE LOCAL LOGS" }]);
    assert.equal(store.state, "off");
    assert.equal(store.message, storeTexts.forgotten);
  });

  test("a chosen backup is previewed, then restored with the preview's token", async () => {
    const port = new ScriptedPort();
    port.readBackup = async () => "QkFDS1VQ";
    port.saveBackup = async () => true;
    const { store } = await unlockedStore(emptyRecords(), port);
    assert.equal(await store.chooseBackup(), true);
    assert.equal(store.message, storeTexts.backupChosen);
    port.answer(unlocked(3, emptyRecords(), { preview }), unlocked(4, records([dailyLog("2027-01-01")])));
    assert.equal(await store.previewRestore(passphrase), true);
    assert.equal(store.message, storeTexts.previewed);
    assert.deepEqual(store.value?.state === "unlocked" && store.value.preview, preview);
    assert.equal(await store.restore(), true);
    assert.deepEqual(port.requests, [
      { op: "preview-restore", expected: revision(2), lease, backup: "QkFDS1VQ", secret: passphrase },
      { op: "restore", expected: revision(3), lease, token: preview.token },
    ]);
    assert.equal(store.backupFile, null);
    assert.equal(store.message, storeTexts.restored);
  });

  test("clearing the backup forgets the file and the preview", async () => {
    const port = new ScriptedPort();
    port.readBackup = async () => "QkFDS1VQ";
    const { store } = await unlockedStore(emptyRecords(), port);
    await store.chooseBackup();
    port.answer(unlocked(3, emptyRecords(), { preview }));
    await store.previewRestore(passphrase);
    store.clearBackup();
    assert.equal(store.backupFile, null);
    assert.equal(store.value?.state === "unlocked" && "preview" in store.value, false);
    assert.equal(await store.restore(), false);
  });

  test("an export is handed to the save command once and leaves the page", async () => {
    const saved: string[] = [];
    const port = new ScriptedPort();
    port.readBackup = async () => null;
    port.saveBackup = async (text) => {
      saved.push(text);
      return true;
    };
    const { store } = await unlockedStore(emptyRecords(), port);
    port.answer(unlocked(3, emptyRecords(), { backup: "RVhQT1JU" }));
    assert.equal(await store.exportBackup(passphrase), true);
    assert.deepEqual(port.requests, [{ op: "export", expected: revision(2), lease, secret: passphrase }]);
    assert.deepEqual(saved, ["RVhQT1JU"]);
    assert.equal(store.encryptedExport, null);
    assert.equal(JSON.stringify(store.snapshot()).includes("RVhQT1JU"), false);
    assert.equal(store.message, storeTexts.backupSaved);
  });

  const saveOutcomes: Array<[string, () => Promise<unknown>, boolean, string]> = [
    ["cancelled", async () => false, false, storeTexts.backupCanceled],
    ["refused", () => Promise.reject("failed"), false, storeTexts.backupSaveFailed],
  ];
  for (const [name, save, expected, message] of saveOutcomes) {
    test(`an export whose save is ${name}`, async () => {
      const port = new ScriptedPort();
      port.readBackup = async () => null;
      port.saveBackup = save;
      const { store } = await unlockedStore(emptyRecords(), port);
      port.answer(unlocked(3, emptyRecords(), { backup: "RVhQT1JU" }));
      assert.equal(await store.exportBackup(passphrase), expected);
      assert.equal(store.encryptedExport, null);
      assert.equal(store.message, message);
      assert.equal(store.state, "unlocked");
    });
  }

  const fileOutcomes: Array<[string, () => Promise<unknown>, string | null, string]> = [
    ["a chosen file", async () => "QkFDS1VQ", "QkFDS1VQ", storeTexts.backupChosen],
    ["a cancelled choice", async () => null, null, storeTexts.noBackupChosen],
    ["an unreadable file", () => Promise.reject("invalid-data"), null, storeTexts.backupUnreadable],
  ];
  for (const [name, read, file, message] of fileOutcomes) {
    test(`chooseBackup with ${name}`, async () => {
      const port = new ScriptedPort();
      port.readBackup = read;
      const { store } = storeWith(port);
      store.backupFile = "T0xE";
      await store.chooseBackup();
      assert.equal(store.backupFile, file);
      assert.equal(store.message, message);
      assert.deepEqual(port.requests, []);
    });
  }

  const legacyOutcomes: Array<[string, () => Promise<unknown>, string | null, string]> = [
    ["a converted history", async () => "TEVHQUNZ", "TEVHQUNZ", storeTexts.legacyImported],
    ["a cancelled choice", async () => null, null, storeTexts.legacyCanceled],
    ["a refused file", () => Promise.reject("invalid-data"), null, storeTexts.legacyRefused],
  ];
  for (const [name, convert, file, message] of legacyOutcomes) {
    test(`convertLegacy with ${name}`, async () => {
      const port = new ScriptedPort();
      const secrets: string[] = [];
      port.convertLegacy = (secret) => {
        secrets.push(secret);
        return convert();
      };
      const { store } = storeWith(port);
      assert.equal(await store.convertLegacy("too short"), false);
      await store.convertLegacy(passphrase);
      assert.deepEqual(secrets, [passphrase]);
      assert.equal(store.backupFile, file);
      assert.equal(store.message, message);
    });
  }
});

describe("refused before sending", () => {
  test("enroll with a short passphrase or without consent", async () => {
    const port = new ScriptedPort().answer(off(1));
    const { store } = storeWith(port);
    await store.refresh();
    assert.equal(await store.enroll("a".repeat(11), true), false);
    assert.equal(store.message, storeTexts.enrollRefused);
    assert.equal(await store.enroll(passphrase, false), false);
    assert.deepEqual(port.ops(), ["lock"]);
  });

  test("a new day on a date that has a log; editing that log saves", async () => {
    const existing = dailyLog("2027-01-10");
    const { store, port } = await unlockedStore(records([existing]));
    assert.equal(await store.putDay(dailyLog("2027-01-10")), false);
    assert.equal(store.message, storeTexts.duplicateDate);
    assert.deepEqual(port.requests, []);
    port.answer(unlocked(3, records([{ ...existing, weight: null }])));
    assert.equal(await store.putDay({ ...existing, weight: null }), true);
  });

  test("a day from tomorrow", async () => {
    const { store, port } = await unlockedStore();
    assert.equal(await store.putDay(dailyLog("2027-01-16")), false);
    assert.equal(store.message, storeTexts.recordsRefused);
    assert.deepEqual(port.requests, []);
  });

  test("operations that need an unlocked tracker", async () => {
    const port = new ScriptedPort().answer(locked(1));
    port.saveBackup = async () => true;
    const { store } = storeWith(port);
    await store.refresh();
    store.backupFile = "QkFDS1VQ";
    const calls = [
      store.putDay(dailyLog("2027-01-10")),
      store.deleteDay("x"),
      store.deleteLogs(),
      store.changeSecret(passphrase, passphrase),
      store.previewRestore(passphrase),
      store.restore(),
      store.exportBackup(passphrase),
    ];
    assert.deepEqual(await Promise.all(calls), calls.map(() => false));
    assert.deepEqual(port.ops(), ["lock"]);
  });
});

describe("failures", () => {
  test("a save refused as invalid-data keeps the records on screen", async () => {
    const { store, port } = await unlockedStore();
    port.answer({ reject: "invalid-data" });
    assert.equal(await store.putDay(dailyLog("2027-01-10")), false);
    assert.equal(store.state, "unlocked");
    assert.equal(store.message, trackerMessages["invalid-data"]);
    assert.deepEqual(port.ops(), ["save"]);
  });

  const locking: Array<[string, unknown, string]> = [
    ["conflict", { reject: "conflict" }, trackerMessages.conflict!],
    ["authentication", { reject: "authentication" }, trackerMessages.authentication!],
    ["a code the page does not know", { reject: "Command logging_request not allowed" }, unverifiedMessage],
    ["an answer without a lease", { ...unlocked(3), lease: null }, unverifiedMessage],
    ["a locked answer to a save", locked(3), unverifiedMessage],
    ["an export text in a save answer", unlocked(3, emptyRecords(), { backup: "RVhQT1JU" }), unverifiedMessage],
  ];
  for (const [name, answer, message] of locking) {
    test(`a save answered with ${name} locks and clears the records`, async () => {
      const { store, port } = await unlockedStore(records([dailyLog("2027-01-09")]));
      port.answer(answer, locked(4));
      assert.equal(await store.putDay(dailyLog("2027-01-10")), false);
      assert.deepEqual(port.ops(), ["save", "lock"]);
      assert.deepEqual(store.value, locked(4));
      assert.equal(store.message, message);
      assert.equal(store.busy, false);
    });
  }

  test("an unlock answer with a daily log dated tomorrow is not shown", async () => {
    const port = new ScriptedPort().answer(locked(1), unlocked(2, records([dailyLog("2027-01-16")])), locked(3));
    const { store } = storeWith(port);
    await store.refresh();
    assert.equal(await store.unlock(passphrase), false);
    assert.deepEqual(store.value, locked(3));
    assert.equal(store.message, unverifiedMessage);
  });

  test("a delete refused as failed still locks", async () => {
    const { store, port } = await unlockedStore();
    port.answer({ reject: "failed" }, { reject: "failed" });
    assert.equal(await store.deleteLogs(), false);
    assert.deepEqual(port.ops(), ["delete", "lock"]);
    assert.deepEqual(store.value, { ...locked(2) });
    assert.equal(store.message, trackerMessages.failed);
  });

  test("a rejection that is no text counts as failed", async () => {
    const { store, port } = await unlockedStore();
    port.answer({ reject: new Error("boom") });
    assert.equal(await store.changeSecret(passphrase, "another passphrase"), false);
    assert.equal(store.state, "unlocked");
    assert.equal(store.message, trackerMessages.failed);
  });
});

describe("concurrency", () => {
  test("a second request while one runs is refused and sends nothing", async () => {
    const { store, port } = await unlockedStore();
    port.hold = true;
    const first = store.putDay(dailyLog("2027-01-10"));
    assert.equal(store.busy, true);
    assert.equal(await store.putDay(dailyLog("2027-01-11")), false);
    assert.deepEqual(port.ops(), ["save"]);
    port.pending[0]?.resolve(unlocked(3, records([dailyLog("2027-01-10")])));
    assert.equal(await first, true);
    assert.equal(store.busy, false);
  });

  test("an answer that arrives after a lock is ignored", async () => {
    const { store, port } = await unlockedStore(records([dailyLog("2027-01-09")]));
    port.hold = true;
    const save = store.putDay(dailyLog("2027-01-10"));
    const lock = store.lock();
    // The records left the page before the backend confirmed anything.
    assert.deepEqual(store.value, locked(2));
    port.pending[0]?.resolve(unlocked(3, records([dailyLog("2027-01-10")])));
    assert.equal(await save, false);
    assert.equal(store.state, "locked");
    port.pending[1]?.resolve(locked(4));
    assert.equal(await lock, true);
    assert.deepEqual(store.value, locked(4));
    assert.equal(store.message, storeTexts.locked);
  });

  test("a lock answer after a newer invalidation is ignored", async () => {
    const { store, port } = await unlockedStore();
    port.hold = true;
    const first = store.lock();
    const second = store.lock();
    port.pending[0]?.resolve(unlocked(9));
    assert.equal(await first, false);
    port.pending[1]?.resolve(locked(5));
    assert.equal(await second, true);
    assert.deepEqual(store.value, locked(5));
  });

  test("a failure after a lock does not lock again", async () => {
    const { store, port } = await unlockedStore();
    port.hold = true;
    const save = store.putDay(dailyLog("2027-01-10"));
    store.invalidate();
    port.pending[0]?.reject("conflict");
    assert.equal(await save, false);
    await settle();
    assert.deepEqual(port.ops(), ["save"]);
    assert.equal(store.message, storeTexts.invalidated);
  });
});
