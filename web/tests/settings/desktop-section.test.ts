import assert from "node:assert/strict";
import { afterEach, test } from "node:test";

import { change, mountSettings, settle } from "./fixtures";

afterEach(() => {
  document.body.replaceChildren();
});

const boxes = () => ["background", "notifications", "autostart"].map((id) => document.querySelector<HTMLInputElement>(`#${id}`)!);

test("three option boxes show the current options, with the notes and the two buttons", async () => {
  const m = await mountSettings();
  m.options = { background: true, notifications: false, autostart: true };
  m.store.changed();
  assert.deepEqual(
    boxes().map((box) => [box.type, box.closest("label")?.querySelector(".field-label")?.textContent, box.checked]),
    [
      ["checkbox", "Keep running after closing the window", true],
      ["checkbox", "Desktop notifications", false],
      ["checkbox", "Launch at sign-in", true],
    ],
  );
  const section = [...document.querySelectorAll("section.settings-section")].at(-1)!;
  const details = section.querySelector("details");
  assert.equal(details?.querySelector("summary")?.textContent, "Reminder details");
  assert.deepEqual(
    [...section.querySelectorAll(":scope > p.small.muted, details > p")].map((p) => p.textContent),
    [
      "Alerts may appear on your lock screen. Quit or sleep stops reminders.",
      "Open the clock at least weekly and after travel to refresh reminders. System permissions and Do Not Disturb can silence them. Resetting app data also clears these choices.",
    ],
  );
  m.button("Check for updates").click();
  m.button("Quit app").click();
  await settle();
  assert.deepEqual(m.calls, ["updates.open", "quit"]);
  // A refused quit shows nothing.
  assert.deepEqual(m.messages, []);
});

test("a box sends a copy of the options with only its flag changed and reports the outcome", async () => {
  const m = await mountSettings();
  m.options = { background: true, notifications: false, autostart: false };
  m.store.changed();
  change(Object.assign(boxes()[2]!, { checked: true }));
  await settle();
  assert.deepEqual(m.calls, ['update {"background":true,"notifications":false,"autostart":true}']);
  assert.deepEqual(m.messages, ["Desktop setting updated."]);
  assert.deepEqual(boxes().map((box) => box.checked), [true, false, true]);
});

test("a refused change leaves the box as the option is, so denied notifications stay clear", async () => {
  const m = await mountSettings();
  m.answers.updateOptions = async () => false;
  const notifications = boxes()[1]!;
  notifications.focus();
  change(Object.assign(notifications, { checked: true }));
  await settle();
  assert.deepEqual(m.messages, ["This desktop setting could not be changed."]);
  assert.equal(boxes()[1]!.checked, false);
  // A fresh box with the same id, so the frame can keep the focus on it.
  assert.notEqual(boxes()[1], notifications);
  assert.equal(m.backend.commits.length, 0);
});
