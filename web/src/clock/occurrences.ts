// A daily eating window, given as two wall-clock times that follow the device's zone, turned
// into concrete instants on concrete local dates, including days on which the zone skips or
// repeats local time.
import { ClockTime, Schedule, Temporal, TimeZoneName } from "../device-time";

export const windowPresets = [
  { id: "14:10", eatingMinutes: 600, fastingMinutes: 840 },
  { id: "16:8", eatingMinutes: 480, fastingMinutes: 960 },
  { id: "18:6", eatingMinutes: 360, fastingMinutes: 1080 },
  { id: "20:4", eatingMinutes: 240, fastingMinutes: 1200 },
] as const;

export type PresetId = (typeof windowPresets)[number]["id"];

export interface NominalDurations {
  eatingMinutes: number;
  fastingMinutes: number;
}

export type Adjustment = "none" | "earlier-overlap" | "shifted-forward";

export interface BoundaryResolution {
  resolved: Temporal.ZonedDateTime;
  adjustment: Adjustment;
  sameDate: boolean;
}

export interface Occurrence {
  id: string;
  localStartDate: string;
  timeZone: string;
  startsAtMs: number;
  endsAtMs: number;
  nominalMinutes: number;
  actualDurationMs: number;
  adjustments: { start: Adjustment; end: Adjustment };
}

export type TransitionKind = "eating-start" | "fasting-start";

export interface Transition<K extends string = TransitionKind> {
  id: string;
  occurrenceId: string;
  kind: K;
  atMs: number;
}

export type OccurrenceFailure =
  | "invalid-schedule"
  | "invalid-zone"
  | "invalid-date"
  | "skipped-date"
  | "collapsed-interval";

export type OccurrenceResult = { ok: true; occurrence: Occurrence } | { ok: false; reason: OccurrenceFailure };

const minutesPerDay = 1440;

// Raises the schema library's error for a malformed time: callers pass validated values only.
export function minutesOfDay(time: string): number {
  const valid = ClockTime.parse(time);
  return Number(valid.slice(0, 2)) * 60 + Number(valid.slice(3, 5));
}

export function clockTimeFromMinutes(minutes: number): string {
  const hours = Math.floor(minutes / 60);
  return `${String(hours).padStart(2, "0")}:${String(minutes % 60).padStart(2, "0")}`;
}

// An end before the start means the next day: 22:00 to 06:00 is 480 eating minutes.
export function nominalDurations(schedule: Schedule): NominalDurations {
  const valid = Schedule.parse(schedule);
  const eatingMinutes =
    (minutesOfDay(valid.eatingEnd) - minutesOfDay(valid.eatingStart) + minutesPerDay) % minutesPerDay;
  return { eatingMinutes, fastingMinutes: minutesPerDay - eatingMinutes };
}

export function scheduleFromPreset(presetId: string, eatingStart: string, enabled = true): Schedule {
  const preset = windowPresets.find((candidate) => candidate.id === presetId);
  if (preset === undefined) throw new RangeError("Unknown preset.");
  const eatingEnd = clockTimeFromMinutes((minutesOfDay(eatingStart) + preset.eatingMinutes) % minutesPerDay);
  return Schedule.parse({ schemaVersion: 1, eatingStart, eatingEnd, timeZonePolicy: "follow-device", enabled });
}

// Skipped local times move forward by the gap; repeated ones take the first instant.
export function resolveBoundary(localDate: string, time: string, zone: string): BoundaryResolution {
  const date = Temporal.PlainDate.from(localDate);
  const wall = date.toPlainDateTime(Temporal.PlainTime.from(time));
  const resolved = wall.toZonedDateTime(zone, { disambiguation: "compatible" });
  const earlier = wall.toZonedDateTime(zone, { disambiguation: "earlier" });
  const later = wall.toZonedDateTime(zone, { disambiguation: "later" });
  let adjustment: Adjustment = "shifted-forward";
  if (resolved.toPlainDateTime().equals(wall)) {
    adjustment = earlier.epochNanoseconds === later.epochNanoseconds ? "none" : "earlier-overlap";
  }
  return { resolved, adjustment, sameDate: resolved.toPlainDate().equals(date) };
}

function isCalendarDate(text: string): boolean {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(text)) return false;
  try {
    Temporal.PlainDate.from(text, { overflow: "reject" });
    return true;
  } catch {
    return false;
  }
}

export function resolveOccurrence(schedule: unknown, localDate: string, zone: string): OccurrenceResult {
  const valid = Schedule.safeParse(schedule);
  if (!valid.success) return { ok: false, reason: "invalid-schedule" };
  if (!TimeZoneName.safeParse(zone).success) return { ok: false, reason: "invalid-zone" };
  if (!isCalendarDate(localDate)) return { ok: false, reason: "invalid-date" };
  const { eatingStart, eatingEnd } = valid.data;
  const endsNextDay = minutesOfDay(eatingEnd) < minutesOfDay(eatingStart);
  const endDate = endsNextDay ? Temporal.PlainDate.from(localDate).add({ days: 1 }).toString() : localDate;
  const start = resolveBoundary(localDate, eatingStart, zone);
  const end = resolveBoundary(endDate, eatingEnd, zone);
  if (!start.sameDate || !end.sameDate) return { ok: false, reason: "skipped-date" };
  const startsAtMs = start.resolved.epochMilliseconds;
  const endsAtMs = end.resolved.epochMilliseconds;
  // A short window that starts in a skipped hour can be moved past its own end.
  if (endsAtMs <= startsAtMs) return { ok: false, reason: "collapsed-interval" };
  return {
    ok: true,
    occurrence: {
      // The zone and date texts exactly as given, so ids stay stable for the same inputs.
      id: `v1|${zone}|${localDate}|${eatingStart}|${eatingEnd}`,
      localStartDate: localDate,
      timeZone: zone,
      startsAtMs,
      endsAtMs,
      nominalMinutes: nominalDurations(valid.data).eatingMinutes,
      actualDurationMs: endsAtMs - startsAtMs,
      adjustments: { start: start.adjustment, end: end.adjustment },
    },
  };
}

export function transitionOf(occurrence: Occurrence, kind: TransitionKind): Transition {
  return {
    id: `${occurrence.id}|${kind}`,
    occurrenceId: occurrence.id,
    kind,
    atMs: kind === "eating-start" ? occurrence.startsAtMs : occurrence.endsAtMs,
  };
}
