// The schedule card: the daily window (or the example's), the next change and the actions.
import { nominalDurations } from "../clock";
import type { Preferences, Schedule } from "../device-time";
import { formatMinutes, makeButton, makeElement, makeParagraph } from "../dom";
import type { ClockViewContext } from "./context";
import { clockChangeNote } from "./texts";
import { formatClockTime } from "./time-format";

export interface Card {
  element: HTMLElement;
  nextLabel: HTMLParagraphElement;
  nextTime: HTMLParagraphElement;
  zone: HTMLParagraphElement;
  clockChangeNote: HTMLParagraphElement;
}

// Flips the schedule the store holds when the edit runs, not the one shown when it was asked for.
function withSchedulePaused(preferences: Preferences): Preferences {
  const schedule = preferences.schedule;
  if (schedule === null) return preferences;
  return { ...preferences, schedule: { ...schedule, enabled: !schedule.enabled } };
}

function windowLines(shown: Schedule, preferences: Preferences): HTMLElement[] {
  const format = preferences.display.timeFormat;
  const times = `${formatClockTime(shown.eatingStart, format)} \u2014 ${formatClockTime(shown.eatingEnd, format)}`;
  const lines: HTMLElement[] = [makeElement("h2", "window-times", times)];
  if (shown.eatingEnd < shown.eatingStart) lines.push(makeParagraph("Ends the next day", "small muted"));
  const { eatingMinutes, fastingMinutes } = nominalDurations(shown);
  lines.push(makeParagraph(`${formatMinutes(eatingMinutes)} eating \u00b7 ${formatMinutes(fastingMinutes)} fasting`, "window-duration"));
  return lines;
}

function actions(context: ClockViewContext, stored: Schedule | null): HTMLDivElement {
  const { store, host } = context;
  const element = makeElement("div", "clock-actions");
  const edit = makeButton(stored === null ? "Set my window" : "Edit window", () => context.editSchedule(), "button primary");
  edit.dataset.action = "edit";
  element.append(edit);
  if (stored === null) return element;
  const pause = (): void => {
    host.resetReminders();
    void store.update(withSchedulePaused);
  };
  element.append(makeButton(stored.enabled ? "Pause schedule" : "Resume schedule", pause, "button secondary"));
  return element;
}

export function scheduleCard(context: ClockViewContext, shown: Schedule): Card {
  const preferences = context.store.preferences;
  const stored = preferences.schedule;
  const element = makeElement("section", "schedule-card");
  element.append(makeParagraph(stored === null ? "EXAMPLE SCHEDULE" : "YOUR DAILY WINDOW", "eyebrow"));
  if (stored === null) element.append(makeParagraph("Example only. Set your own times to begin.", "example-note"));
  element.append(...windowLines(shown, preferences));

  const nextLabel = makeParagraph("", "muted small");
  const nextTime = makeParagraph("", "next-time");
  const nextChange = makeElement("div", "next-change");
  nextChange.append(nextLabel, nextTime);
  const zone = makeParagraph("", "zone-label");
  const note = makeParagraph(clockChangeNote, "small muted");
  note.hidden = true;
  element.append(nextChange, actions(context, stored), zone, note);
  return { element, nextLabel, nextTime, zone, clockChangeNote: note };
}
