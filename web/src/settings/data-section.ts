// Your data: the saving state, settings backups (save, restore after a review) and reset.
import type { SettingsBackup } from "../device-time";
import { confirmDialog, makeButton, makeElement, makeParagraph, openDialog } from "../dom";
import { settingsSection, type SettingsContext } from "./context";
import { refusedBackupMessage, savingLines, settingsMessages, settingsTexts } from "./texts";

async function saveBackup({ store, host, showMessage }: SettingsContext): Promise<void> {
  try {
    const saved = await host.saveFile(JSON.stringify(store.export(), null, 2));
    showMessage(saved ? settingsMessages.backupSaved : settingsMessages.backupCanceled);
  } catch {
    showMessage(settingsMessages.backupFailed);
  }
}

function dailyWindowLine(backup: SettingsBackup): string {
  const schedule = backup.settings.schedule;
  if (schedule === null) return "No daily window in this backup.";
  const nextDay = schedule.eatingEnd < schedule.eatingStart ? " next day" : "";
  const state = schedule.enabled ? "Running" : "Paused";
  return `Daily window: ${schedule.eatingStart}\u2013${schedule.eatingEnd}${nextDay}. ${state}.`;
}

function reviewBackup(context: SettingsContext, backup: SettingsBackup): void {
  const { store, host, showMessage } = context;
  const handle = openDialog("Review backup");
  const replace = async (): Promise<void> => {
    host.resetReminders();
    const restored = await store.restore(backup);
    handle.close();
    showMessage(restored ? settingsMessages.restored : settingsMessages.restoreFailed);
  };
  const actions = makeElement("div", "actions");
  actions.append(makeButton("Cancel", handle.close, "button secondary"), makeButton("Replace with backup", () => void replace()));
  handle.dialog.append(makeParagraph(dailyWindowLine(backup), ""), makeParagraph(settingsTexts.reviewReplaces, ""), actions);
  handle.show();
}

async function restoreBackup(context: SettingsContext): Promise<void> {
  const { store, host, showMessage } = context;
  let text: string | null;
  try {
    text = await host.readFile();
  } catch {
    showMessage(settingsMessages.openFailed);
    return;
  }
  if (text === null) return;
  const parsed = store.previewImport(text);
  if (!parsed.ok) {
    showMessage(refusedBackupMessage(parsed.reason));
    return;
  }
  // History is never enabled in this build, so such a backup cannot be restored here.
  if (parsed.value.kind === "settings-and-history") {
    showMessage(settingsMessages.historyBackup);
    return;
  }
  reviewBackup(context, parsed.value);
}

async function resetClock({ store, host, showMessage }: SettingsContext): Promise<void> {
  // Tracker records must be gone first: a failed question keeps the reset blocked.
  const mayReset = await host.logging.prepareReset().catch(() => false);
  if (!mayReset) {
    showMessage(settingsMessages.resetBlocked);
    return;
  }
  if (!(await confirmDialog(settingsTexts.resetTitle, settingsTexts.resetText, "Delete and reset"))) return;
  host.audio.stop();
  host.resetReminders();
  // The store reports the outcome, and its change rebuilds the view.
  await store.forget();
}

export function dataSection(context: SettingsContext): HTMLElement {
  const { store } = context;
  const section = settingsSection("Your data", settingsTexts.dataIntro);
  section.append(makeParagraph(savingLines[store.saving], "status-line"));
  if (store.saving === "failed") {
    section.append(makeButton("Retry saving", () => void store.retry(), "button secondary"));
  }

  const tools = makeElement("details", "data-tools");
  tools.append(
    makeElement("summary", "", "Backup and reset"),
    makeParagraph(settingsTexts.backupNote, "small muted"),
    makeButton("Save backup", () => void saveBackup(context), "button secondary"),
    makeButton("Restore backup", () => void restoreBackup(context), "button secondary"),
    makeParagraph(settingsTexts.trackerNote, "muted"),
    makeButton("Open Fasting tracker", () => context.host.logging.open(), "button secondary"),
    makeButton("Reset clock", () => void resetClock(context), "text-button danger-text"),
  );
  section.append(tools);
  return section;
}
