import assert from "node:assert/strict";
import { afterEach, describe, test } from "node:test";

import { openTrackerDialog } from "../../src/logging/dialog";
import { storeTexts, trackerMessages } from "../../src/logging/messages";
import { TrackerStore } from "../../src/logging/store";
import { dailyLog, locked, now, off, records, ScriptedPort, settle, unlocked, type Answer } from "./fixtures";

const passphrase = "correct horse battery";

afterEach(() => {
  document.body.replaceChildren();
});

// Opens the dialog over a store whose first lock request gets `first`; answers handles.
async function open(first: Answer, port = new ScriptedPort()) {
  port.answer(first);
  const store = new TrackerStore(port, null, () => now);
  openTrackerDialog(store);
  await settle();
  const dialog = document.querySelector<HTMLDialogElement>("dialog.logging-dialog");
  assert.ok(dialog);
  const content = dialog.querySelector<HTMLElement>(":scope > div:not(.dialog-head)");
  assert.ok(content);
  const button = (label: string): HTMLButtonElement => {
    const found = [...content.querySelectorAll<HTMLButtonElement>("button")].find((b) => b.textContent === label);
    assert.ok(found, label);
    return found;
  };
  const section = (summary: string): HTMLDetailsElement => {
    const found = [...content.querySelectorAll("details")].find((d) => d.querySelector(":scope > summary")?.textContent === summary);
    assert.ok(found, summary);
    return found;
  };
  const field = (label: string, within: ParentNode = content): HTMLInputElement & HTMLSelectElement => {
    const found = [...within.querySelectorAll("label")].find((l) => l.querySelector(".field-label")?.textContent === label);
    const control = found?.querySelector<HTMLInputElement & HTMLSelectElement>("input, select");
    assert.ok(control, label);
    return control;
  };
  const type = (control: HTMLInputElement | HTMLSelectElement, value: string) => {
    control.value = value;
    control.dispatchEvent(new Event("input", { bubbles: true }));
    control.dispatchEvent(new Event("change", { bubbles: true }));
  };
  const submit = async (within: ParentNode = content) => {
    const form = (within as Element).tagName === "FORM" ? (within as HTMLFormElement) : within.querySelector("form");
    assert.ok(form);
    form.requestSubmit();
    await settle();
  };
  const message = () => content.querySelector<HTMLElement>(".message");
  const error = (within: ParentNode = content) => within.querySelector(".error")?.textContent;
  return { store, port, dialog, content, button, section, field, type, submit, message, error };
}

async function openUnlocked(logs = [dailyLog("2027-01-14")], port = new ScriptedPort()) {
  const m = await open(locked(1), port);
  port.answer(unlocked(2, records(logs)));
  m.field("Passphrase").value = passphrase;
  await m.submit();
  port.requests = [];
  return m;
}

describe("opening", () => {
  test("with the tracker unavailable offers to try again", async () => {
    const m = await open({ reject: "unavailable" }, new ScriptedPort().answer());
    assert.equal(m.message()?.textContent, trackerMessages.unavailable);
    assert.equal(m.message()?.hidden, false);
    assert.ok(m.content.textContent?.includes("Could not open your log."));
    m.port.answer(off(1));
    m.button("Try again").click();
    await settle();
    assert.equal(m.content.querySelector("h3")?.textContent, "Set up your tracker");
    assert.equal(m.message()?.hidden, true);
  });

  test("the locked tracker shows the unlock form, the backup section and the forget form", async () => {
    const m = await open(locked(1));
    assert.equal(m.content.querySelector("h3")?.textContent, "Unlock your tracker");
    assert.equal(m.button("Unlock logs").type, "submit");
    assert.ok(m.section("Forgot your passphrase?"));
    assert.ok(m.section("Privacy & storage"));
    assert.equal(m.content.lastElementChild?.textContent, "Back to clock");
    assert.equal(m.content.lastElementChild?.className, "button secondary");
  });
});

describe("setup and unlock", () => {
  test("mismatching entries are refused before anything is sent, and the fields are emptied", async () => {
    const m = await open(off(1));
    m.field("Passphrase").value = passphrase;
    m.field("Repeat passphrase").value = `${passphrase}!`;
    m.field("Enable encrypted local logging").checked = true;
    await m.submit();
    assert.equal(m.error(), "The passphrases do not match.");
    assert.deepEqual(m.port.ops(), ["lock"]);
    assert.equal(m.field("Passphrase").value, "");
    assert.equal(m.field("Repeat passphrase").value, "");
  });

  test("the consent box is required by the form itself", async () => {
    const m = await open(off(1));
    assert.equal(m.field("Enable encrypted local logging").required, true);
    m.field("Passphrase").value = passphrase;
    m.field("Repeat passphrase").value = passphrase;
    await m.submit();
    assert.deepEqual(m.port.ops(), ["lock"]);
    assert.equal(m.message()?.hidden, true);
  });

  test("a short passphrase is refused", async () => {
    const m = await open(locked(1));
    m.field("Passphrase").value = "short";
    await m.submit();
    assert.equal(m.error(), "Use a passphrase of at least 12 characters.");
    assert.deepEqual(m.port.ops(), ["lock"]);
  });

  test("enrolling shows the empty tracker", async () => {
    const m = await open(off(1));
    m.port.answer(unlocked(2));
    m.field("Passphrase").value = passphrase;
    m.field("Repeat passphrase").value = passphrase;
    m.field("Enable encrypted local logging").checked = true;
    await m.submit();
    assert.equal(m.message()?.textContent, storeTexts.enrolled);
    assert.ok(m.content.textContent?.includes("No days logged yet."));
    assert.equal(m.button("Delete tracker data").className, "text-button danger-text");
  });
});

describe("days", () => {
  test("the date field offers today and the 89 days before it", async () => {
    const m = await openUnlocked([]);
    m.button("Add day").click();
    const date = m.field("Date");
    assert.equal(date.value, "2027-01-15");
    assert.equal(date.min, "2026-10-18");
    assert.equal(date.max, "2027-01-15");
    assert.equal(document.activeElement, date);
  });

  test("a day with neither weight nor plan is refused", async () => {
    const m = await openUnlocked([]);
    m.button("Add day").click();
    await m.submit(m.content.querySelector("form.daily-editor")!);
    assert.equal(m.error(), "Enter a valid weight or choose whether you followed your plan.");
    assert.deepEqual(m.port.requests, []);
  });

  test("a date outside the 90 days is refused", async () => {
    const m = await openUnlocked([]);
    m.button("Add day").click();
    m.type(m.field("Date"), "2026-10-17");
    m.type(m.field("Followed your fasting plan?"), "yes");
    await m.submit(m.content.querySelector("form.daily-editor")!);
    assert.equal(m.error(), "Choose a date within the last 90 days, including today.");
  });

  test("saving a day sends it and shows it in the list", async () => {
    const m = await openUnlocked([dailyLog("2027-01-10", { weight: { value: 160, unit: "lb" } })]);
    m.button("Add day").click();
    assert.equal(m.field("Unit").value, "lb");
    m.type(m.field("Weight (optional)"), "158.5");
    m.type(m.field("Followed your fasting plan?"), "no");
    m.port.hold = true;
    await m.submit(m.content.querySelector("form.daily-editor")!);
    assert.equal(m.button("Saving\u2026").disabled, true);
    const pending = m.port.pending[0]!;
    const sent = pending.request.records as ReturnType<typeof records>;
    const log = sent.dailyLogs[1]!;
    assert.deepEqual({ ...log, id: "", timeZone: "" }, { id: "", timeZone: "", date: "2027-01-15", weight: { value: 158.5, unit: "lb" }, followedPlan: false });
    pending.resolve(unlocked(3, sent));
    await settle();
    assert.equal(m.content.querySelector("form.daily-editor"), null);
    const days = [...m.content.querySelectorAll(".daily-entry")].map((entry) => [
      entry.querySelector("h3")?.textContent,
      [...entry.querySelectorAll("dd")].map((dd) => dd.textContent),
    ]);
    assert.deepEqual(days, [
      ["Jan 15, 2027", ["158.5 lb", "No"]],
      ["Jan 10, 2027", ["160 lb", "Yes"]],
    ]);
    assert.equal(m.message()?.textContent, storeTexts.daySaved);
  });

  test("a new day on a logged date keeps the editor open with the store's message", async () => {
    const m = await openUnlocked([dailyLog("2027-01-15")]);
    m.button("Add day").click();
    m.type(m.field("Followed your fasting plan?"), "yes");
    await m.submit(m.content.querySelector("form.daily-editor")!);
    assert.equal(m.message()?.textContent, storeTexts.duplicateDate);
    assert.ok(m.content.querySelector("form.daily-editor"));
    assert.equal(m.field("Followed your fasting plan?").value, "yes");
  });

  test("deleting a day asks first", async () => {
    const log = dailyLog("2027-01-14");
    const m = await openUnlocked([log]);
    m.button("Delete day").click();
    assert.equal(m.content.querySelector("h3")?.textContent, "Delete this day?");
    assert.equal(m.content.querySelector(".daily-entry"), null);
    m.port.answer(unlocked(3, records([])));
    m.button("Confirm deletion").click();
    await settle();
    assert.equal((m.port.requests[0]?.records as { dailyLogs: unknown[] }).dailyLogs.length, 0);
    assert.ok(m.content.textContent?.includes("No days logged yet."));
  });

  test("a lock while the editor is open shows the unlock form and no records", async () => {
    const m = await openUnlocked([dailyLog("2027-01-14", { weight: { value: 81.25, unit: "kg" } })]);
    m.button("Edit day").click();
    m.port.answer(locked(3));
    await m.store.lock();
    assert.equal(m.content.querySelector("form.daily-editor"), null);
    assert.equal(m.content.querySelector("h3")?.textContent, "Unlock your tracker");
    assert.equal(m.message()?.textContent, "Logs locked; unsaved forms cleared.");
    assert.equal(m.content.innerHTML.includes("81.25"), false);
  });

  test("earlier records are shown, newest entry first", async () => {
    const port = new ScriptedPort();
    const m = await open(locked(1), port);
    const entry = (recordedAtMs: number, text: string) => ({
      schemaVersion: 2 as const,
      id: crypto.randomUUID(),
      mode: "fasting-session" as const,
      session: null,
      recordedAtMs,
      timeZone: "UTC",
      kind: "note" as const,
      text,
    });
    const session = {
      schemaVersion: 1 as const,
      id: crypto.randomUUID(),
      startedAtMs: now - 86_400_000,
      timeZone: "UTC",
      status: "recording" as const,
    };
    port.answer(unlocked(2, { ...records([]), entries: [entry(now - 5000, "older"), entry(now - 1000, "newer\nline")], fastingSessions: [session] }));
    m.field("Passphrase").value = passphrase;
    await m.submit();
    const earlier = m.section("Earlier records");
    assert.deepEqual([...earlier.querySelectorAll(".logging-entry-text")].map((p) => p.textContent), ["newer\nline", "older"]);
    assert.ok(earlier.textContent?.includes("\u2014 No end recorded"));
    assert.equal(earlier.querySelector("button, input"), null);
  });
});

describe("backup and recovery", () => {
  test("a chosen backup opens the section, is previewed and restored", async () => {
    const port = new ScriptedPort();
    port.readBackup = async () => "QkFDS1VQ";
    port.saveBackup = async () => true;
    const m = await openUnlocked([], port);
    m.button("Choose encrypted backup").click();
    await settle();
    assert.equal(m.section("Backup and recovery").open, true);
    assert.ok(m.content.textContent?.includes("An encrypted backup is selected."));
    const previewForm = m.section("Preview encrypted backup");
    port.answer(unlocked(3, records([]), { preview: { token: crypto.randomUUID(), sessions: 0, entries: 1, expired: 0, active: false } }));
    m.field("Backup passphrase", previewForm).value = passphrase;
    await m.submit(previewForm);
    assert.ok(
      m.content.textContent?.includes("Replaces your tracker with 1 entry. Skips 0 expired records. Clock settings are kept."),
    );
    port.answer(unlocked(4, records([dailyLog("2027-01-01")])));
    m.button("Replace local logs from backup").click();
    await settle();
    assert.deepEqual(port.ops(), ["preview-restore", "restore"]);
    assert.equal(m.message()?.textContent, storeTexts.restored);
    assert.equal(m.content.textContent?.includes("An encrypted backup is selected."), false);
  });

  test("an open section stays open across re-renders", async () => {
    const m = await openUnlocked([]);
    m.section("Backup and recovery").open = true;
    m.section("Change passphrase").open = true;
    m.button("Add day").click();
    assert.equal(m.section("Backup and recovery").open, true);
    assert.equal(m.section("Change passphrase").open, true);
    assert.equal(m.section("Privacy & storage").open, false);
  });

  test("a passphrase form refuses short and mismatching entries and empties its fields", async () => {
    const m = await openUnlocked([]);
    const form = m.section("Change passphrase");
    const fill = (current: string, next: string, again: string) => {
      m.field("Current passphrase", form).value = current;
      m.field("New passphrase", form).value = next;
      m.field("Repeat new passphrase", form).value = again;
    };
    fill(passphrase, "           ", "           ");
    await m.submit(form);
    assert.equal(m.error(form), "Use at least 12 characters, including something other than spaces.");
    fill(passphrase, "a".repeat(1025), "a".repeat(1025));
    await m.submit(form);
    assert.equal(m.error(form), "Passphrase is too long. Use a shorter one.");
    fill(passphrase, "another passphrase", "another passphrase!");
    await m.submit(form);
    assert.equal(m.error(form), "The passphrases do not match.");
    assert.deepEqual(m.port.ops(), []);
    for (const label of ["Current passphrase", "New passphrase", "Repeat new passphrase"]) assert.equal(m.field(label, form).value, "");
    m.port.answer(unlocked(3));
    fill(passphrase, "another passphrase", "another passphrase");
    await m.submit(form);
    const sent = m.port.requests.map((request) => [request.op, request.old, request.secret]);
    assert.deepEqual(sent, [["change-secret", passphrase, "another passphrase"]]);
  });

  test("the forget form wants the phrase exactly", async () => {
    const m = await open(locked(1));
    const form = m.section("Forgot your passphrase?");
    m.field("Deletion confirmation", form).value = "delete local logs";
    await m.submit(form);
    assert.equal(m.error(form), "Type DELETE LOCAL LOGS exactly.");
    assert.deepEqual(m.port.ops(), ["lock"]);
    m.port.answer(off(2));
    m.field("Deletion confirmation", form).value = "DELETE LOCAL LOGS";
    await m.submit(form);
    assert.deepEqual(m.port.ops(), ["lock", "forget"]);
    assert.equal(m.content.querySelector("h3")?.textContent, "Set up your tracker");
  });

  test("deleting the whole tracker asks first and turns logging off", async () => {
    const m = await openUnlocked();
    m.button("Delete tracker data").click();
    assert.equal(m.content.querySelector("h3")?.textContent, "Delete your tracker?");
    m.port.answer(off(3));
    m.button("Confirm deletion").click();
    await settle();
    assert.deepEqual(m.port.ops(), ["delete"]);
    assert.equal(m.content.querySelector("h3")?.textContent, "Set up your tracker");
  });
});

describe("closing", () => {
  test("forgets the chosen backup and stops drawing", async () => {
    const port = new ScriptedPort();
    port.readBackup = async () => "QkFDS1VQ";
    port.saveBackup = async () => true;
    const m = await openUnlocked([], port);
    await m.store.chooseBackup();
    m.button("Back to clock").click();
    assert.equal(m.store.backupFile, null);
    assert.equal(m.dialog.isConnected, false);
    assert.equal(m.content.childElementCount, 0);
    m.port.answer(locked(3));
    await m.store.lock();
    assert.equal(m.content.childElementCount, 0);
  });

  test("reopening shows the store's value and does not refresh an unlocked tracker", async () => {
    const m = await openUnlocked();
    m.button("Back to clock").click();
    openTrackerDialog(m.store);
    await settle();
    assert.deepEqual(m.port.requests, []);
    assert.ok(document.querySelector("dialog.logging-dialog .daily-entry"));
  });
});
