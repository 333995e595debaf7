// The "App updates" dialog: it shows the client's snapshot and sends the user's choices. While an
// install runs nothing in it can be pressed and it cannot be closed.
import { makeButton, makeElement, makeParagraph, openDialog } from "../dom";
import type { UpdaterClient } from "./client";
import { requestMessage, statusText } from "./messages";
import type { Phase, UpdateRequest, UpdateSnapshot } from "./snapshot";

const runningPhases: ReadonlySet<Phase> = new Set(["checking", "downloading", "installing"]);
const cancellablePhases: ReadonlySet<Phase> = new Set(["checking", "downloading"]);
// A dialog opened on a found release shows it without checking again.
const checkOnOpen: ReadonlySet<Phase> = new Set(["idle", "current", "error"]);

function progressBar(snapshot: UpdateSnapshot): HTMLProgressElement {
  const bar = makeElement("progress", "update-progress");
  bar.setAttribute("aria-label", "Update download");
  // Without a known size the bar has no value, which makes it indeterminate.
  if (snapshot.total !== null && snapshot.total > 0) {
    bar.max = snapshot.total;
    bar.value = snapshot.downloaded;
  }
  return bar;
}

function notesDisclosure(notes: string): HTMLDetailsElement {
  const details = makeElement("details");
  details.append(makeElement("summary", "", "What\u2019s new"), makeParagraph(notes, "update-notes"));
  return details;
}

export function openUpdateDialog(client: UpdaterClient): void {
  let installRequested = false;
  let message = "";
  let disposed = false;

  const installing = (): boolean => installRequested || client.snapshot().phase === "installing";

  const dispose = (): void => {
    if (disposed) return;
    disposed = true;
    unsubscribe();
    // Nothing should go on downloading for a dialog that is gone; a refused cancel changes nothing.
    if (cancellablePhases.has(client.snapshot().phase)) client.request({ op: "cancel" }).catch(() => undefined);
  };

  const handle = openDialog("App updates", () => {
    if (installing()) return false;
    dispose();
    return true;
  });
  const { dialog } = handle;
  dialog.classList.add("update-dialog");
  const content = makeElement("div", "update-content");
  dialog.append(content);
  // Escape goes through the same guard as "×", so neither closes the dialog while installing.
  dialog.addEventListener("close", dispose);

  const send = async (request: UpdateRequest): Promise<void> => {
    message = "";
    if (request.op === "install") {
      installRequested = true;
      draw();
    }
    try {
      await client.request(request);
    } catch (rejection) {
      const code = typeof rejection === "string" ? rejection : "";
      // A cancelled or superseded operation is no failure to report.
      if (code !== "cancelled") message = requestMessage(code);
    } finally {
      installRequested = false;
      draw();
    }
  };

  const primaryButton = (snapshot: UpdateSnapshot, running: boolean, locked: boolean): HTMLButtonElement | null => {
    const { phase, token } = snapshot;
    if (phase === "available" && token !== null) {
      return makeButton("Download update", () => void send({ op: "download", token }));
    }
    if (phase === "ready" && token !== null) {
      return makeButton("Install and restart", () => void send({ op: "install", token }));
    }
    if (!running && !locked) return makeButton("Check for updates", () => void send({ op: "check" }));
    return null;
  };

  const secondaryButton = (phase: Phase, locked: boolean): HTMLButtonElement => {
    if (cancellablePhases.has(phase)) return makeButton("Cancel", () => void send({ op: "cancel" }), "button secondary");
    const label = locked ? "Installing\u2026" : phase === "available" || phase === "ready" ? "Later" : "Done";
    return makeButton(label, handle.close, "button secondary");
  };

  function draw(): void {
    if (disposed) return;
    const snapshot = client.snapshot();
    const { phase } = snapshot;
    const running = runningPhases.has(phase);
    const locked = installing();
    const focusedText = [...dialog.querySelectorAll("button")].find((button) => button === document.activeElement)?.textContent;

    const parts: HTMLElement[] = [makeParagraph(`Version ${snapshot.currentVersion}`, "small muted")];
    const status = makeParagraph(statusText(snapshot), "");
    status.setAttribute("role", "status");
    parts.push(status);
    if (message !== "") {
      const alert = makeParagraph(message, "error");
      alert.setAttribute("role", "alert");
      parts.push(alert);
    }
    if (phase === "downloading") parts.push(progressBar(snapshot));
    if (snapshot.notes !== null && (phase === "available" || phase === "ready")) parts.push(notesDisclosure(snapshot.notes));
    if (phase === "ready") parts.push(makeParagraph("The app will restart. Your settings and tracker records are kept.", ""));
    if (locked) parts.push(makeParagraph("Keep the app open while the update installs.", "small muted"));
    const actions = makeElement("div", "actions");
    const primary = primaryButton(snapshot, running, locked);
    if (primary !== null) actions.append(primary);
    actions.append(secondaryButton(phase, locked));
    parts.push(actions, makeParagraph("Updates are checked only when you ask. No tracker data is sent.", "small muted"));
    content.replaceChildren(...parts);

    const buttons = [...dialog.querySelectorAll("button")];
    for (const button of buttons) button.disabled = locked;
    // A redraw replaces the buttons; the one with the same text keeps the focus.
    buttons.find((button) => !button.disabled && button.textContent === focusedText)?.focus({ preventScroll: true });
  }

  const unsubscribe = client.subscribe(draw);
  draw();
  handle.show();
  if (checkOnOpen.has(client.snapshot().phase)) void send({ op: "check" });
}
