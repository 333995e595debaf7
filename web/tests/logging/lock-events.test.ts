// In a file of its own: the page-wide listeners of every store made here hear these events.
import assert from "node:assert/strict";
import { test } from "node:test";

import { createDesktopLogging } from "../../src/logging";
import { installFakeBridge } from "../fake-bridge";
import { locked, settle, unlocked } from "./fixtures";

const answers: unknown[] = [locked(1), unlocked(2), locked(3), locked(4)];
const bridge = installFakeBridge(async (call) => (call.cmd.startsWith("event:") ? null : answers.shift()));
const requests = () =>
  bridge.calls.filter((call) => call.cmd === "logging_request").map((call) => JSON.parse((call.args as { request: string }).request));
const clock = { current: () => null, setEnabled: async () => true };

test("logging-invalidated and pagehide lock the tracker, and the open dialog shows it", async () => {
  const logging = await createDesktopLogging(clock);
  logging.open();
  await settle();
  const dialog = document.querySelector<HTMLDialogElement>("dialog.logging-dialog");
  const form = dialog?.querySelector("form");
  const field = form?.querySelector<HTMLInputElement>('input[type="password"]');
  assert.ok(form && field);
  field.value = "correct horse battery";
  form.requestSubmit();
  await settle();
  assert.equal(dialog?.querySelector(".tracker-actions button")?.textContent, "Add day");
  window.__nimbrelEvents?.dispatch("logging-invalidated", null);
  await settle();
  assert.equal(dialog?.querySelector("h3")?.textContent, "Unlock your tracker");
  window.dispatchEvent(new Event("pagehide"));
  await settle();
  assert.deepEqual(requests(), [
    { op: "lock" },
    { op: "unlock", expected: locked(1).revision, secret: "correct horse battery" },
    { op: "lock" },
    { op: "lock" },
  ]);
});
