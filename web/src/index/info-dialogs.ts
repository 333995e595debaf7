// The two information dialogs. Both only inform: they change nothing, and close through "Back to
// clock", their close button or Escape.
import { makeButton, makeElement, makeParagraph, openDialog, type DialogHandle } from "../dom";
import { updateServer } from "./update-server";

const privacySections: ReadonlyArray<readonly [heading: string, text: string]> = [
  [
    "Your data stays here",
    "Your schedule and settings save on this device. Your clock data\u2014including reminder times, research selections, history, and backups\u2014is never uploaded. No account or automatic sync. Research selections are temporary.",
  ],
  [
    "Backups and deletion",
    "Use Settings to back up or reset your clock. Settings backups are not encrypted; anyone with the file can read them. Reset does not delete exported copies. Clearing browser data or losing your device can erase saved settings.",
  ],
  [
    "Local reminders",
    "Reminders are scheduled on your device, with no server push service. If enabled, notifications may show eating-window messages on your lock screen. Your device\u2019s notification settings and privacy rules apply.",
  ],
  [
    "Your tracker",
    "Dates, weights, and plan check-ins stay encrypted on this computer. Daily logs are kept for 90 days; encrypted backup files last until you delete them.",
  ],
  [
    "Desktop connections",
    "No analytics or automatic update checks. Checking for updates contacts " +
      updateServer.host +
      ", hosted by " +
      updateServer.hostingProvider +
      ", which receives connection details such as your IP address. No settings or tracker records are sent. Your operating system, backup software, and external links have their own privacy policies.",
  ],
];

const aboutSafety = [
  "Fasting is not suitable for everyone. Ask a healthcare professional before changing your eating pattern, especially if you have a medical condition or take medication. This app is not intended for children, pregnancy or breastfeeding, or anyone with a current or past eating disorder. Stop fasting if you feel unwell.",
  "This app does not give medical advice or assess your health. Do not rely on reminders for medication or critical care.",
] as const;

const aboutTopics: ReadonlyArray<readonly [summary: string, text: string]> = [
  [
    "Using the clock",
    "Amber shows scheduled eating hours; blue shows fasting hours. Your window repeats daily in your device\u2019s time zone. The dial shows a 24-hour day; the countdown uses elapsed time. At clock changes, skipped times move forward and repeated times use the earlier occurrence. Edit conflicting windows to resume the countdown.",
  ],
  [
    "Reminders",
    "Alerts mark opening, one hour before closing, and closing. Windows of an hour or less skip the advance alert. Quiet hours mute sounds and device notifications; in-app alerts stay visible. Missed alerts do not replay. " +
      "Sounds need the clock open. Background notifications need the app running and system permission. Quit, sleep, or notification settings can stop them. Reopen after travel or a clock change.",
  ],
  [
    "Understanding research",
    "Studies differ, and results vary. Longer fasting is not automatically better; benefits may be similar to other dietary approaches. This app has not been tested for health outcomes. It does not measure fat loss, ketosis, autophagy, or whether you followed a fast.",
  ],
  [
    "Research filters",
    "Goals filter selected studies, including mixed results and no clear benefit. Order reflects topic matches and publication counts, not expected benefits. Selections are temporary and excluded from backups. Summaries work offline. Citations open the publisher\u2019s website; your times, settings, and goals are not sent.",
  ],
  [
    "Privacy and storage",
    "Settings save on this device. No account or automatic sync. Your settings, history, research selections, and backup contents are not uploaded. " +
      "The desktop app has no analytics or automatic update checks." +
      " Clearing app or browser data, private browsing, or device loss can erase records. Device backups may keep copies.",
  ],
  [
    "Offline access",
    "The desktop app works offline. Check for updates in Settings; downloading an update needs an internet connection. System notification services and device backups follow their own privacy policies.",
  ],
  [
    "Backups and deletion",
    "Settings backups are readable files; tracker backups are encrypted. Keep both private. Deleting app data does not remove exported files, device backups, hosting logs, or copies on other devices. Deletion does not guarantee forensic erasure. A small marker with no schedule or history prevents other open windows from restoring deleted clock data.",
  ],
];

function finish(handle: DialogHandle): void {
  handle.dialog.append(makeButton("Back to clock", handle.close));
  handle.show();
}

export function openPrivacyDialog(): void {
  const handle = openDialog("Privacy");
  for (const [heading, text] of privacySections) {
    handle.dialog.append(makeElement("h3", "", heading), makeParagraph(text));
  }
  finish(handle);
}

export function openAboutDialog(): void {
  const handle = openDialog("About your clock");
  handle.dialog.append(
    makeParagraph("A daily schedule and optional tracker for adults. Change or stop anytime."),
    makeElement("h3", "", "Fasting safety"),
    ...aboutSafety.map((text) => makeParagraph(text)),
  );
  for (const [summary, text] of aboutTopics) {
    const details = makeElement("details");
    details.append(makeElement("summary", "", summary), makeParagraph(text));
    handle.dialog.append(details);
  }
  finish(handle);
}
