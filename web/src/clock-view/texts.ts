// What the clock view says in each of its four states, and its fixed labels.
import { inQuietHours, type ClockStatus, type RunningStatus, type SavingState } from "../clock";
import { dateTimeFormat, type Sound } from "../device-time";
import { formatMinutes } from "../dom";
import { formatClockTime, formatInstantTime, type TimeFormat } from "./time-format";

export interface StateTexts {
  phase: string;
  countdown: string;
  countdownSub: string;
  nextLabel: string;
  nextTime: string;
}

const exampleTexts: StateTexts = {
  phase: "Example only",
  countdown: "24 hours",
  countdownSub: "A daily window, your way",
  nextLabel: "Start with your own times",
  nextTime: "What fits your day?",
};

const pausedTexts: StateTexts = {
  phase: "Schedule paused",
  countdown: "Your time",
  countdownSub: "Resume whenever you choose",
  nextLabel: "Your window is saved",
  nextTime: "Reminders paused",
};

const conflictTexts: StateTexts = {
  phase: "Check your schedule",
  countdown: "\u2014",
  countdownSub: "No countdown or reminders",
  nextLabel: "Time or clock-change conflict",
  nextTime: "Edit your window",
};

export const clockChangeNote = "Clock change today: the dial shows your usual hours; the countdown uses elapsed time.";

// The local date as a kept formatter writes it: asked every second, so no date objects are built.
function localDate(instant: number, zone: string): string {
  return dateTimeFormat("en-GB", { timeZone: zone, year: "numeric", month: "2-digit", day: "2-digit" }).format(instant);
}

function runningTexts(status: RunningStatus, now: number, format: TimeFormat): StateTexts {
  const next = status.nextTransition;
  const tomorrow = localDate(now, status.timeZone) === localDate(next.atMs, status.timeZone) ? "" : " tomorrow";
  const time = formatInstantTime(next.atMs, status.timeZone, format) + tomorrow;
  const eatingNext = next.kind === "eating-start";
  return {
    phase: `Scheduled ${status.phase} window`,
    // Rounded up, so the last seconds of a phase still read "1m".
    countdown: formatMinutes(Math.ceil(status.window.remainingMs / 60_000)),
    countdownSub: `${eatingNext ? "Eating" : "Fasting"} starts at ${time}`,
    nextLabel: eatingNext ? "Eating window starts" : "Fasting window starts",
    nextTime: time,
  };
}

// Without a stored schedule the example texts win over any status, time-unavailable included.
export function stateTexts(hasSchedule: boolean, status: ClockStatus, now: number, format: TimeFormat): StateTexts {
  if (!hasSchedule) return exampleTexts;
  if (status.status === "running") return runningTexts(status, now, format);
  if (status.status === "paused") return pausedTexts;
  return conflictTexts;
}

// The note is due when the zone's clock change moved or stretched the current eating window.
export function clockChanged(status: RunningStatus): boolean {
  const occurrence = status.eatingOccurrence;
  return (
    occurrence.actualDurationMs !== status.nominal.eatingMinutes * 60_000 ||
    occurrence.adjustments.start !== "none" ||
    occurrence.adjustments.end !== "none"
  );
}

export function zoneLabel(zone: string): string {
  return `${zone.replaceAll("_", " ")} \u00b7 follows your device`;
}

export function savingLabel(saving: SavingState): string {
  switch (saving) {
    case "saved":
      return "\u2713 Saved on this device";
    case "saving":
      return "Saving\u2026";
    case "failed":
      return "Could not save";
    case "protected":
      return "Saving unavailable";
    default:
      return "Settings save automatically";
  }
}

export function soundLabel(sound: Sound, audioReady: boolean, currentTime: string, format: TimeFormat): string {
  if (!sound.enabled) return "Sound off";
  if (!audioReady) return "Enable sound to resume";
  const quiet = sound.quietHours;
  if (quiet !== null && inQuietHours(currentTime, quiet)) return `Quiet until ${formatClockTime(quiet.end, format)}`;
  return "Sound on while open";
}

export function soundButtonLabel(sound: Sound, audioReady: boolean): string {
  return sound.enabled && audioReady ? "Mute" : "Enable sound";
}
