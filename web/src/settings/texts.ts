// The settings view's fixed texts and messages.
import type { SavingState } from "../clock";

export const settingsTexts = {
  autosave: "Changes save automatically.",
  displayIntro: "Uses your device\u2019s time zone.",
  remindersIntro: "Alerts when your eating window opens, has one hour left, and closes.",
  backgroundHint: "For background alerts, turn on desktop notifications below. Reminders stop when you quit or your computer sleeps.",
  volumeHint: "Your system volume also affects loudness.",
  quietNote:
    "Quiet hours mute sounds and device notifications. In-app alerts stay visible. The one-hour alert uses a soft bell and is skipped for windows of an hour or less.",
  dataIntro: "Stored on this device. No account or cloud sync.",
  backupNote:
    "Save a copy of your settings or move them to another device. These files are not encrypted; keep them private.",
  trackerNote: "Manage tracker records in Fasting tracker. Delete them there before resetting the clock.",
  desktopIntro: "Choose what happens when you close the window or sign in.",
  lockScreen: "Alerts may appear on your lock screen. Quit or sleep stops reminders.",
  reminderDetails:
    "Open the clock at least weekly and after travel to refresh reminders. System permissions and Do Not Disturb can silence them. Resetting app data also clears these choices.",
  resetTitle: "Reset this clock?",
  resetText:
    "Deletes your schedule, settings, and history on this device, including other open windows. Keeps your analytics choice and exported backups.",
  reviewReplaces:
    "Replaces your schedule, display, and sound settings" +
    ". Your analytics and history choices stay the same. End or discard any active recording first.",
} as const;

export const settingsMessages = {
  soundFailed: "Cannot play sound. Check your device\u2019s audio settings.",
  previewUnavailable: "Audio preview is unavailable.",
  quietInvalid: "Choose different start and end times.",
  backupSaved: "Backup file saved.",
  backupCanceled: "Backup canceled or unavailable.",
  backupFailed: "Unable to save a backup.",
  openFailed: "Cannot open this file. Choose a settings backup smaller than 1 MB.",
  historyBackup: "Enable history before restoring this backup. Nothing changed.",
  restored: "Backup restored.",
  restoreFailed: "Backup could not be restored. Check the storage or recording message.",
  resetBlocked:
    "Delete your logs in Fasting tracker before resetting. If the tracker is unavailable, reset stays blocked to protect your records.",
  desktopUpdated: "Desktop setting updated.",
  desktopFailed: "This desktop setting could not be changed.",
} as const;

export function refusedBackupMessage(reason: string): string {
  return `Cannot restore this file: ${reason.replaceAll("-", " ")}. Nothing changed.`;
}

export const savingLines: Record<SavingState, string> = {
  saved: "\u2713 Saved on this device",
  failed: "Could not save. Keep this page open and retry.",
  protected: "Saving unavailable. Existing data is unchanged.",
  saving: "Saving\u2026",
  "session-only": "Changes save automatically.",
};
