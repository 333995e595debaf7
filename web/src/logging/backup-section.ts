// "Backup and recovery": choosing, previewing and restoring an encrypted backup, importing a
// legacy history, changing the passphrase, saving a backup, and starting over when the
// passphrase is lost.
import { makeButton, makeElement, makeField, makeParagraph } from "../dom";
import { actionRow, disclosure, errorLine, onSubmit, secretInput, submitButton } from "./controls";
import { passphraseForm } from "./passphrase-form";
import type { RestorePreview } from "./schemas";
import { forgetPhrase, type TrackerStore, type TrackerValue, type UnlockedValue } from "./store";

export function previewText(preview: RestorePreview): string {
  const entries = `${preview.entries} ${preview.entries === 1 ? "entry" : "entries"}`;
  const sessions = preview.sessions === 0 ? "" : ` and ${preview.sessions} earlier recordings`;
  return `Replaces your tracker with ${entries}${sessions}. Skips ${preview.expired} expired records. Clock settings are kept.`;
}

function forgetSection(store: TrackerStore): HTMLDetailsElement {
  const section = disclosure("Forgot your passphrase?");
  const form = makeElement("form");
  const phrase = secretInput("text");
  const error = errorLine();
  form.append(
    makeParagraph(
      `Your passphrase cannot be recovered. Start over by permanently deleting your local logs. Clock settings and exported backups are kept. Type ${forgetPhrase} to confirm.`,
    ),
    makeField("Deletion confirmation", phrase),
    error,
    submitButton("Delete locked logs and turn logging off", "button danger"),
  );
  onSubmit(form, () => {
    if (phrase.value !== forgetPhrase) {
      error.textContent = `Type ${forgetPhrase} exactly.`;
      return;
    }
    phrase.value = "";
    error.textContent = "";
    void store.forget(forgetPhrase);
  });
  section.append(form);
  return section;
}

function restoreParts(store: TrackerStore, value: UnlockedValue): HTMLElement[] {
  if (value.preview === undefined) {
    return [
      passphraseForm({
        title: "Preview encrypted backup",
        label: "Backup passphrase",
        repeated: false,
        withCurrent: false,
        action: (passphrase) => store.previewRestore(passphrase),
      }),
    ];
  }
  return [
    makeElement("h3", "", "Replace local logs?"),
    makeParagraph(previewText(value.preview)),
    makeButton("Replace local logs from backup", () => void store.restore(), "button danger"),
  ];
}

export function backupSection(store: TrackerStore, value: TrackerValue): HTMLDetailsElement {
  const section = disclosure("Backup and recovery");
  section.append(
    makeParagraph(
      "Tracker backups are encrypted and separate from settings backups. Keep the backup passphrase safe; it cannot be recovered. Deleting logs does not delete backup files.",
    ),
  );
  if (store.filesAvailable) {
    section.append(makeButton("Choose encrypted backup", () => void store.chooseBackup(), "button secondary"));
  }
  if (store.migrationAvailable) {
    section.append(
      makeParagraph(
        "Import history from an older version. Preview before replacing your logs; settings stay the same. The original file and old app data are kept until you delete them.",
      ),
      passphraseForm({
        title: "Choose legacy history file",
        label: "Temporary backup passphrase",
        repeated: true,
        withCurrent: false,
        action: (passphrase) => store.convertLegacy(passphrase),
      }),
    );
  }
  const chosen = store.backupFile !== null;
  if (chosen) {
    section.open = true;
    const row = actionRow();
    row.append(makeButton("Cancel backup restore", () => store.clearBackup(), "button secondary"));
    section.append(makeParagraph("An encrypted backup is selected."), row);
  }
  if (value.state === "unlocked") {
    section.append(
      passphraseForm({
        title: "Change passphrase",
        label: "New passphrase",
        repeated: true,
        withCurrent: true,
        action: (next, current) => store.changeSecret(current, next),
      }),
    );
    if (store.filesAvailable) {
      section.append(
        passphraseForm({
          title: "Save encrypted backup",
          label: "Backup passphrase",
          repeated: true,
          withCurrent: false,
          action: (passphrase) => store.exportBackup(passphrase),
        }),
      );
    }
    if (chosen) section.append(...restoreParts(store, value));
  }
  if (value.state === "locked") section.append(forgetSection(store));
  return section;
}
