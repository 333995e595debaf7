// The "Fasting tracker" dialog: the whole tracker screen, redrawn from the store on every change.
import { makeButton, makeElement, makeField, makeInput, makeParagraph, openDialog } from "../dom";
import { backupSection } from "./backup-section";
import { disclosure, errorLine, onSubmit, secretInput, submitButton } from "./controls";
import { actionsRow, dayEditor, dayList, deletionConfirmation, earlierRecords, type DayViewContext, type DialogLocal } from "./day-view";
import { passphraseAcceptable } from "./rules";
import type { TrackerStore, TrackerValue, UnlockedValue } from "./store";

function accessForm(store: TrackerStore, state: "off" | "locked"): HTMLElement[] {
  const off = state === "off";
  const form = makeElement("form");
  const passphrase = secretInput();
  form.append(makeField("Passphrase", passphrase));
  const repeat = off ? secretInput() : null;
  const consent = off ? makeInput("checkbox") : null;
  if (repeat !== null && consent !== null) {
    consent.required = true;
    form.append(
      makeField("Repeat passphrase", repeat),
      makeParagraph("Use at least 12 characters. Keep it safe: it cannot be recovered.", "small muted"),
      makeField("Enable encrypted local logging", consent),
    );
  }
  const error = errorLine();
  form.append(error, submitButton(off ? "Enable local logging" : "Unlock logs"));
  onSubmit(form, () => {
    const entry = passphrase.value;
    const again = repeat?.value ?? entry;
    passphrase.value = "";
    if (repeat !== null) repeat.value = "";
    if (!passphraseAcceptable(entry)) {
      error.textContent = "Use a passphrase of at least 12 characters.";
    } else if (entry !== again) {
      error.textContent = "The passphrases do not match.";
    } else {
      error.textContent = "";
      void (off ? store.enroll(entry, consent?.checked ?? false) : store.unlock(entry));
    }
  });
  return [
    makeParagraph(off ? "Log your weight and whether you followed your plan each day." : "Unlock once to use your tracker while the app is open."),
    makeElement("h3", "", off ? "Set up your tracker" : "Unlock your tracker"),
    form,
  ];
}

function unlockedView(context: DayViewContext, value: UnlockedValue): HTMLElement[] {
  const { local } = context;
  const parts: HTMLElement[] = [actionsRow(context, value.records)];
  if (local.dayInEdit !== null) parts.push(dayEditor(context, local.dayInEdit));
  if (local.pendingDeletion !== null) parts.push(deletionConfirmation(context, local.pendingDeletion));
  if (local.dayInEdit === null && local.pendingDeletion === null) {
    parts.push(...dayList(context, value.records));
    const earlier = earlierRecords(value.records);
    if (earlier !== null) parts.push(earlier);
  }
  return parts;
}

function privacySection(context: DayViewContext, unlocked: boolean): HTMLDetailsElement {
  const section = disclosure("Privacy & storage");
  section.append(
    makeParagraph("Your log is encrypted on this computer. No account or cloud sync."),
    makeParagraph(
      "The tracker stays unlocked while you use the app. Closing the app, locking your computer, or sleep locks it. You can also lock it yourself.",
    ),
    makeParagraph(
      "Daily logs are kept for 90 days. Older records are removed when you next unlock or save. Backup files do not expire.",
    ),
    makeParagraph("Your check-in records what you report. It does not verify fasting or measure fat loss."),
  );
  if (unlocked) {
    section.append(
      makeButton(
        "Delete tracker data",
        () => {
          context.local.dayInEdit = null;
          context.local.pendingDeletion = "all";
          context.render();
        },
        "text-button danger-text",
      ),
    );
  }
  return section;
}

function openSummaries(content: HTMLElement): Set<string> {
  return new Set(
    [...content.querySelectorAll("details")]
      .filter((details) => details.open)
      .map((details) => details.querySelector(":scope > summary")?.textContent ?? ""),
  );
}

function reopen(content: HTMLElement, summaries: Set<string>): void {
  for (const details of content.querySelectorAll("details")) {
    if (summaries.has(details.querySelector(":scope > summary")?.textContent ?? "")) details.open = true;
  }
}

function render(context: DayViewContext, close: () => void): void {
  const { store, local, content } = context;
  if (local.closed) return;
  const open = openSummaries(content);
  const value = store.snapshot();
  if (value?.state !== "unlocked") {
    local.dayInEdit = null;
    local.pendingDeletion = null;
  }
  const message = makeElement("p", "message", store.message);
  message.setAttribute("role", "status");
  message.hidden = store.message === "";
  const parts: HTMLElement[] = [message];
  if (value === null) {
    parts.push(makeParagraph("Could not open your log."), makeButton("Try again", () => void store.refresh()));
  } else {
    if (value.state === "unlocked") parts.push(...unlockedView(context, value));
    else parts.push(...accessForm(store, value.state));
    parts.push(backupSection(store, value), privacySection(context, value.state === "unlocked"));
  }
  parts.push(makeButton("Back to clock", close, "button secondary"));
  content.replaceChildren(...parts);
  reopen(content, open);
  if (store.busy) {
    for (const control of content.querySelectorAll<HTMLButtonElement | HTMLInputElement | HTMLSelectElement>("button, input, select")) {
      control.disabled = true;
    }
  }
}

export function openTrackerDialog(store: TrackerStore): void {
  const handle = openDialog("Fasting tracker");
  handle.dialog.classList.add("logging-dialog");
  const content = makeElement("div");
  handle.dialog.append(content);
  const local: DialogLocal = { dayInEdit: null, pendingDeletion: null, closed: false };
  const context: DayViewContext = { store, local, content, render: () => render(context, handle.close) };
  const onChange = (): void => context.render();
  handle.dialog.addEventListener(
    "close",
    () => {
      local.closed = true;
      local.dayInEdit = null;
      local.pendingDeletion = null;
      content.replaceChildren();
      store.removeEventListener("change", onChange);
      store.clearBackup();
    },
    { once: true },
  );
  store.addEventListener("change", onChange);
  context.render();
  handle.show();
  if (store.state !== "unlocked") void store.refresh();
}
