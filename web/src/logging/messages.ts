// What the tracker screens say about each outcome.
export const trackerMessages: Readonly<Record<string, string>> = {
  authentication: "That passphrase did not unlock the logs. Nothing was replaced.",
  conflict: "Logs changed. Unlock to review them before trying again.",
  "invalid-data": "Check the entry, time, and passphrase limits. Nothing was saved.",
  "protected-version": "These logs need a newer app version. Nothing was replaced.",
  unavailable: "Logs are unavailable. Existing data is unchanged.",
  locked: "Logs are locked. Unlock again to continue.",
  denied: "Enable logging and end or discard any active recording before replacing logs.",
  failed: "Could not save. Previous logs are kept. Retry or cancel.",
};

// For every other code, the page's own "invalid-response" included.
export const unverifiedMessage = "Could not verify your logs. They are hidden; unlock to try again.";

export function messageForCode(code: string): string {
  return Object.hasOwn(trackerMessages, code) ? (trackerMessages[code] ?? unverifiedMessage) : unverifiedMessage;
}

export const storeTexts = {
  locked: "Logs locked; unsaved forms cleared.",
  invalidated: "Logs locked; unsaved forms cleared. A save in progress may have finished. Unlock to check.",
  enrollRefused: "Use at least 12 characters and check Enable encrypted local logging.",
  enrolled: "Tracker ready.",
  unlocked: "Tracker unlocked.",
  duplicateDate: "That date already has an entry. Edit that day instead.",
  daySaved: "Day saved.",
  dayDeleted: "Day deleted.",
  recordsRefused:
    "Check your dates: no future times or overlapping sessions. The end must follow the start. Linked entries must fall within the session.",
  logsDeleted: "Local logging turned off and logs deleted. Outside copies are unchanged.",
  secretChanged: "Passphrase changed. Existing backup passphrases are unchanged.",
  forgotten: "Local logs deleted and logging turned off. Outside copies are unchanged.",
  previewed: "Backup verified. Review before replacing your logs.",
  restored: "Local logs replaced from the encrypted backup. Clock settings are unchanged.",
  exported: "Encrypted backup prepared. Choose where to save it.",
  backupSaved: "Backup saved. Keep its passphrase safe. Backup files do not expire automatically.",
  backupCanceled: "Backup canceled.",
  backupSaveFailed: "Could not save the backup. Try again.",
  backupChosen: "Backup selected. Unlock or set up logging to preview it.",
  noBackupChosen: "No backup selected.",
  backupUnreadable: "The encrypted backup could not be read. Local logs are unchanged.",
  legacyImported:
    "History imported for preview. Unlock logs and enter the temporary backup passphrase to review it. The original file is unchanged.",
  legacyCanceled: "Legacy import canceled.",
  legacyRefused: "Legacy import could not be validated. Local logs and the source file are unchanged.",
} as const;
