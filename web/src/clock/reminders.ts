// Which reminders a schedule has in the coming days, which of them fall into quiet hours, and
// how they read.
import { dateTimeFormat, type Quiet } from "../device-time";
import { sharedFacts } from "../shared";
import type { Transition, TransitionKind } from "./occurrences";
import { computeStatus } from "./status";

export type ReminderKind = TransitionKind | "eating-ending";

export type Reminder = Transition<ReminderKind>;

export const endingLeadMs = 3_600_000;
export const maxReminders = sharedFacts.reminders.maxItems;
export const planningHorizonMs = sharedFacts.reminders.horizonMs;

export function nextReminder(schedule: unknown, instant: number, zone: string): Reminder | null {
  const status = computeStatus(schedule, instant, zone);
  if (status.status !== "running") return null;
  const occurrence = status.eatingOccurrence;
  const endingAtMs = occurrence.endsAtMs - endingLeadMs;
  // Offered only inside the window: in the fasting phase it follows the coming eating-start, and
  // a window of an hour or less has none.
  if (status.phase === "eating" && endingAtMs > instant && endingAtMs > occurrence.startsAtMs) {
    return {
      id: `${occurrence.id}|eating-ending`,
      occurrenceId: occurrence.id,
      kind: "eating-ending",
      atMs: endingAtMs,
    };
  }
  return status.nextTransition;
}

// Ascending, strictly after the instant and within the horizon; a status that stops running at a
// later cursor (a conflict on a coming clock-change date) ends the list there.
export function upcomingReminders(schedule: unknown, instant: number, zone: string): Reminder[] {
  const reminders: Reminder[] = [];
  let cursor = instant;
  while (reminders.length < maxReminders) {
    const next = nextReminder(schedule, cursor, zone);
    if (next === null || next.atMs > instant + planningHorizonMs) break;
    reminders.push(next);
    cursor = next.atMs;
  }
  return reminders;
}

// The native notifications read the same.
const texts: Record<ReminderKind, { title: string; body: string }> = sharedFacts.notifications;

export function reminderText(kind: string): { title: string; body: string } | null {
  if (!Object.hasOwn(texts, kind)) return null;
  return { ...texts[kind as ReminderKind] };
}

// The start minute is quiet, the end minute is not; a start after the end runs over midnight.
export function inQuietHours(time: string, quiet: Quiet | null): boolean {
  if (quiet === null) return false;
  if (quiet.start < quiet.end) return quiet.start <= time && time < quiet.end;
  return time >= quiet.start || time < quiet.end;
}

// The zone must be one the platform's date formatting accepts.
export function zonedClockTime(instant: number, zone: string): string {
  return dateTimeFormat("en-GB", {
    timeZone: zone,
    hour: "2-digit",
    minute: "2-digit",
    hourCycle: "h23",
  }).format(instant);
}
