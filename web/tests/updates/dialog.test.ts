import assert from "node:assert/strict";
import { afterEach, describe, test } from "node:test";

import { createDesktopUpdater } from "../../src/updates";
import type { UpdateRequest, UpdateSnapshot } from "../../src/updates/snapshot";
import { found, installFakeBackend, settle, snapshot, token, type FakeBackend } from "./fake-backend";

afterEach(() => {
  document.body.replaceChildren();
});

interface Opened {
  backend: FakeBackend;
  dialog: HTMLDialogElement;
}

// Opens the dialog over a backend in `state`, whose answers then come from `respond`.
async function openOver(
  state: UpdateSnapshot,
  respond?: (request: UpdateRequest, backend: FakeBackend) => Promise<unknown>,
  prepare: () => Promise<boolean> = async () => true,
): Promise<Opened> {
  const backend = installFakeBackend(state);
  const updates = await createDesktopUpdater(prepare);
  if (respond !== undefined) backend.respond = (request) => respond(request, backend);
  updates.open();
  const dialog = document.querySelector<HTMLDialogElement>("dialog.update-dialog");
  assert.ok(dialog);
  await settle();
  return { backend, dialog };
}

// The requests after the client's first status request.
const sent = (backend: FakeBackend) => backend.requests.slice(1);

const texts = (dialog: HTMLDialogElement, selector: string) =>
  [...dialog.querySelectorAll(selector)].map((element) => element.textContent);
const actions = (dialog: HTMLDialogElement) => texts(dialog, ".actions button");
const status = (dialog: HTMLDialogElement) => dialog.querySelector('[role="status"]')?.textContent;
const alert = (dialog: HTMLDialogElement) => dialog.querySelector('[role="alert"]')?.textContent;

function button(dialog: HTMLDialogElement, label: string): HTMLButtonElement {
  const found = [...dialog.querySelectorAll("button")].find((candidate) => candidate.textContent === label);
  assert.ok(found, `no button "${label}"`);
  return found;
}

function pressEscape(dialog: HTMLDialogElement): void {
  const event = new Event("cancel", { cancelable: true });
  dialog.dispatchEvent(event);
  if (!event.defaultPrevented) dialog.close();
}

const never = () => new Promise<never>(() => undefined);

describe("opening the update dialog", () => {
  const checks: Array<[UpdateSnapshot, boolean]> = [
    [snapshot(), true],
    [snapshot({ phase: "current" }), true],
    [snapshot({ phase: "error", error: "network" }), true],
    [found(), false],
    [snapshot({ phase: "ready", version: "1.5.0", token }), false],
    [snapshot({ phase: "downloading", version: "1.5.0" }), false],
  ];
  for (const [state, checks_] of checks) {
    test(`in phase ${state.phase} ${checks_ ? "checks at once" : "checks nothing"}`, async () => {
      const { backend } = await openOver(state, async () => never());
      assert.deepEqual(sent(backend), checks_ ? [{ op: "check" }] : []);
    });
  }

  test("shows the version, the status, the privacy note and the two buttons", async () => {
    const { dialog } = await openOver(snapshot({ phase: "current" }), async () => never());
    assert.equal(dialog.querySelector("h2")?.textContent, "App updates");
    assert.deepEqual(texts(dialog, ".update-content > p"), [
      "Version 1.4.0",
      "You\u2019re up to date.",
      "Updates are checked only when you ask. No tracker data is sent.",
    ]);
    assert.deepEqual(actions(dialog), ["Check for updates", "Done"]);
    assert.ok(dialog.open);
  });
});

describe("drawing the snapshot", () => {
  test("a found release shows its notes in a disclosure and offers the download", async () => {
    const { dialog, backend } = await openOver(found());
    assert.equal(status(dialog), "Version 1.5.0 is available.");
    assert.equal(dialog.querySelector("details summary")?.textContent, "What\u2019s new");
    assert.equal(dialog.querySelector("details .update-notes")?.textContent, "Faster start.\nA clearer dial.");
    assert.deepEqual(actions(dialog), ["Download update", "Later"]);
    button(dialog, "Download update").click();
    await settle();
    assert.deepEqual(sent(backend), [{ op: "download", token }]);
  });

  test("a ready release warns of the restart and offers the install", async () => {
    const { dialog } = await openOver(found({ phase: "ready" }));
    assert.equal(status(dialog), "Ready to install.");
    assert.ok(texts(dialog, "p").includes("The app will restart. Your settings and tracker records are kept."));
    assert.deepEqual(actions(dialog), ["Install and restart", "Later"]);
  });

  const downloads: Array<[string, number | null, string | null, string | null]> = [
    ["an unknown size", null, null, null],
    ["a zero size", 0, null, null],
    ["a known size", 4000, "4000", "1000"],
  ];
  for (const [what, total, max, value] of downloads) {
    test(`a download of ${what} shows its bar and "Cancel"`, async () => {
      const { dialog } = await openOver(snapshot({ phase: "downloading", version: "1.5.0", downloaded: 1000, total }));
      const bar = dialog.querySelector("progress.update-progress");
      assert.equal(bar?.getAttribute("aria-label"), "Update download");
      assert.equal(bar?.getAttribute("max"), max);
      assert.equal(bar?.getAttribute("value"), value);
      assert.equal(status(dialog), "Downloading update\u2026");
      assert.deepEqual(actions(dialog), ["Cancel"]);
    });
  }

  test('"installed" reads "Restarting…" and closes with "Done"', async () => {
    const { dialog } = await openOver(snapshot({ phase: "installed" }));
    assert.equal(status(dialog), "Restarting\u2026");
    assert.equal(actions(dialog).at(-1), "Done");
  });

  test("every state event redraws; one of another shape leaves the dialog as it was", async () => {
    const { dialog, backend } = await openOver(snapshot({ phase: "checking" }));
    assert.deepEqual(actions(dialog), ["Cancel"]);
    backend.emit(found());
    assert.equal(status(dialog), "Version 1.5.0 is available.");
    backend.emit({ ...found(), phase: "unknown" });
    backend.emit(null);
    assert.equal(status(dialog), "Version 1.5.0 is available.");
    assert.deepEqual(actions(dialog), ["Download update", "Later"]);
  });

  test("the focus stays on the button with the same text across a redraw", async () => {
    const { dialog, backend } = await openOver(snapshot({ phase: "downloading", total: 4000 }));
    const before = button(dialog, "Cancel");
    before.focus();
    backend.emit(snapshot({ phase: "downloading", downloaded: 2000, total: 4000 }));
    const after = button(dialog, "Cancel");
    assert.notEqual(after, before);
    assert.equal(document.activeElement, after);
  });
});

describe("failures", () => {
  test('a check that fails with "network" says so as the alert and as the status', async () => {
    const { dialog } = await openOver(snapshot(), async (request, backend) => {
      backend.emit(snapshot({ phase: "error", error: "network" }));
      throw new Error("network");
    });
    const text = "Could not connect. Check your connection and try again.";
    assert.equal(alert(dialog), text);
    assert.equal(status(dialog), text);
    assert.equal(dialog.querySelector('[role="alert"]')?.className, "error");
  });

  const generic: Array<[string, () => Promise<unknown>]> = [
    ['"busy"', async () => Promise.reject(new Error("busy"))],
    ["an answer of another shape", async () => ({ phase: "checking" })],
  ];
  for (const [what, respond] of generic) {
    test(`${what} reads as the general failure`, async () => {
      const { dialog } = await openOver(snapshot({ phase: "current" }), respond);
      assert.equal(alert(dialog), "Could not finish the update. Please try again.");
      assert.equal(status(dialog), "You\u2019re up to date.");
      assert.deepEqual(actions(dialog), ["Check for updates", "Done"]);
    });
  }

  test('"cancelled" shows nothing, and the next request clears an earlier message', async () => {
    let answer: () => Promise<unknown> = async () => Promise.reject(new Error("busy"));
    const { dialog } = await openOver(snapshot(), () => answer());
    assert.ok(alert(dialog));
    answer = async () => Promise.reject(new Error("cancelled"));
    button(dialog, "Check for updates").click();
    await settle();
    assert.equal(alert(dialog), undefined);
  });

  test("an unreadable error code in phase error reads as the failed check", async () => {
    const { dialog } = await openOver(snapshot({ phase: "error", error: "configuration" }), async () => never());
    assert.equal(status(dialog), "Could not check for updates. Try again.");
  });
});

describe("installing", () => {
  test("while the settings are still saving, the install sends nothing and asks to wait", async () => {
    const { dialog, backend } = await openOver(found({ phase: "ready" }), undefined, async () => false);
    button(dialog, "Install and restart").click();
    await settle();
    assert.deepEqual(sent(backend), []);
    assert.equal(alert(dialog), "Wait for your changes to save before updating.");
    assert.deepEqual(actions(dialog), ["Install and restart", "Later"]);
  });

  test("an outstanding install disables every button, the close button too", async () => {
    const { dialog, backend } = await openOver(found({ phase: "ready" }), async () => never());
    button(dialog, "Install and restart").click();
    await settle();
    assert.deepEqual(sent(backend), [{ op: "install", token }]);
    assert.deepEqual(actions(dialog), ["Install and restart", "Installing\u2026"]);
    // Installing asks for no elevated rights: nothing tells the user to expect a prompt.
    assert.ok(texts(dialog, "p").includes("Keep the app open while the update installs."));
    assert.ok(texts(dialog, "p").every((text) => !/permission|prompt/i.test(text ?? "")));
    const buttons = [...dialog.querySelectorAll("button")];
    assert.equal(buttons.length, 3);
    assert.ok(buttons.every((candidate) => candidate.disabled));
  });

  test("the buttons come back when the install fails", async () => {
    const { dialog } = await openOver(found({ phase: "ready" }), async (request, backend) => {
      backend.emit(snapshot({ phase: "error", error: "install-failed", version: "1.5.0" }));
      throw new Error("install-failed");
    });
    button(dialog, "Install and restart").click();
    await settle();
    assert.ok([...dialog.querySelectorAll("button")].every((candidate) => !candidate.disabled));
    assert.deepEqual(actions(dialog), ["Check for updates", "Done"]);
    // An install fails at once where the app's folder is not writable; no prompt ever comes.
    const shown = alert(dialog) ?? "";
    assert.doesNotMatch(shown, /permission|prompt|approve/i);
    assert.match(shown, /^The update could not be installed; this version is unchanged\. .*folder.*cmake --install/);
  });
});

describe("closing", () => {
  const closers: Array<[string, (dialog: HTMLDialogElement) => void]> = [
    ["\u00d7", (dialog) => dialog.querySelector<HTMLButtonElement>(".dialog-head button")?.click()],
    ["Escape", pressEscape],
  ];
  for (const [name, close] of closers) {
    for (const phase of ["checking", "downloading"] as const) {
      test(`${name} while ${phase} closes and cancels`, async () => {
        const { dialog, backend } = await openOver(snapshot({ phase }), async () => Promise.reject(new Error("busy")));
        close(dialog);
        await settle();
        assert.ok(!dialog.isConnected);
        assert.deepEqual(sent(backend), [{ op: "cancel" }]);
      });
    }

    test(`${name} while installing neither closes nor sends`, async () => {
      const { dialog, backend } = await openOver(snapshot({ phase: "installing" }));
      close(dialog);
      await settle();
      assert.ok(dialog.isConnected && dialog.open);
      assert.deepEqual(sent(backend), []);
    });

    test(`${name} while an install request is outstanding does not close`, async () => {
      const { dialog } = await openOver(found({ phase: "ready" }), async () => never());
      button(dialog, "Install and restart").click();
      await settle();
      close(dialog);
      assert.ok(dialog.isConnected && dialog.open);
    });
  }

  test('"Done" closes without cancelling, and a closed dialog draws nothing more', async () => {
    const { dialog, backend } = await openOver(snapshot({ phase: "current" }), async () => never());
    const content = dialog.querySelector(".update-content");
    const drawn = content?.innerHTML;
    button(dialog, "Done").click();
    assert.ok(!dialog.isConnected);
    backend.emit(found());
    assert.equal(content?.innerHTML, drawn);
    assert.deepEqual(sent(backend), [{ op: "check" }]);
  });
});
