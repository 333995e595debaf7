// The clock's status at an instant: which phase runs, when it began and ends, and what comes
// next, judged from the windows of the five local dates around the instant.
import { EpochMs, Schedule, Temporal, TimeZoneName } from "../device-time";
import {
  nominalDurations,
  resolveOccurrence,
  transitionOf,
  type NominalDurations,
  type Occurrence,
  type OccurrenceFailure,
  type OccurrenceResult,
  type Transition,
} from "./occurrences";

export type ConflictReason = OccurrenceFailure | "overlapping-occurrences" | "unresolved-window";

export interface PhaseWindow {
  startsAtMs: number;
  endsAtMs: number;
  elapsedMs: number;
  remainingMs: number;
  actualDurationMs: number;
}

export interface RunningStatus {
  status: "running";
  phase: "eating" | "fasting";
  timeZone: string;
  nominal: NominalDurations;
  window: PhaseWindow;
  previousTransition: Transition;
  nextTransition: Transition;
  eatingOccurrence: Occurrence;
}

export type ClockStatus =
  | { status: "time-unavailable" }
  | { status: "example" }
  | { status: "conflict"; reason: ConflictReason }
  | { status: "paused"; nominal: NominalDurations }
  | RunningStatus;

function conflict(reason: ConflictReason): ClockStatus {
  return { status: "conflict", reason };
}

function running(
  phase: RunningStatus["phase"],
  context: { now: number; zone: string; nominal: NominalDurations },
  previousTransition: Transition,
  nextTransition: Transition,
  eatingOccurrence: Occurrence,
): RunningStatus {
  const startsAtMs = previousTransition.atMs;
  const endsAtMs = nextTransition.atMs;
  return {
    status: "running",
    phase,
    timeZone: context.zone,
    nominal: context.nominal,
    window: {
      startsAtMs,
      endsAtMs,
      elapsedMs: context.now - startsAtMs,
      remainingMs: endsAtMs - context.now,
      actualDurationMs: endsAtMs - startsAtMs,
    },
    previousTransition,
    nextTransition,
    eatingOccurrence,
  };
}

// Each second the reminder scheduler and the clock view both ask for the frame's instant: the last
// answer is kept. Schedules are replaced, never edited in place, so the same schedule object at
// the same instant and zone has the same status.
let last: { schedule: unknown; now: number; zone: string; status: ClockStatus } | null = null;

// The windows of the five local dates around one date, which every instant of that date is judged
// from. Resolving them is the costly part, and it changes only when the date does.
interface Days {
  schedule: unknown;
  zone: string;
  // The date's first instant and the next date's.
  fromMs: number;
  toMs: number;
  nominal: NominalDurations;
  // A conflict when the date's own window does not resolve.
  days: Array<{ date: string; result: OccurrenceResult }> | ConflictReason;
}

let keptDays: Days | null = null;

// An instant exactly at a window's start is eating; exactly at its end, fasting.
export function computeStatus(schedule: unknown, now: number, zone: string): ClockStatus {
  if (last !== null && last.schedule === schedule && last.now === now && last.zone === zone) return last.status;
  const status = resolveStatus(schedule, now, zone);
  last = { schedule, now, zone, status };
  return status;
}

function resolveStatus(schedule: unknown, now: number, zone: string): ClockStatus {
  if (!EpochMs.safeParse(now).success) return { status: "time-unavailable" };
  const kept = keptDays;
  if (kept !== null && kept.schedule === schedule && kept.zone === zone && kept.fromMs <= now && now < kept.toMs) {
    return judge(kept, now);
  }
  if (!TimeZoneName.safeParse(zone).success) return { status: "time-unavailable" };
  if (schedule === null) return { status: "example" };
  const valid = Schedule.safeParse(schedule);
  if (!valid.success) return conflict("invalid-schedule");
  const nominal = nominalDurations(valid.data);
  if (!valid.data.enabled) return { status: "paused", nominal };

  const today = Temporal.Instant.fromEpochMilliseconds(now).toZonedDateTimeISO(zone).toPlainDate();
  const resolveDay = (offset: number): { date: string; result: OccurrenceResult } => {
    const date = today.add({ days: offset }).toString();
    return { date, result: resolveOccurrence(valid.data, date, zone) };
  };
  // Today's own window must resolve, even when an earlier window still holds the instant.
  const todays = resolveDay(0);
  const days = todays.result.ok
    ? [resolveDay(-2), resolveDay(-1), todays, resolveDay(1), resolveDay(2)]
    : todays.result.reason;
  keptDays = {
    schedule,
    zone,
    fromMs: today.toZonedDateTime({ timeZone: zone }).epochMilliseconds,
    toMs: today.add({ days: 1 }).toZonedDateTime({ timeZone: zone }).epochMilliseconds,
    nominal,
    days,
  };
  return judge(keptDays, now);
}

function judge({ zone, nominal, days }: Days, now: number): ClockStatus {
  if (typeof days === "string") return conflict(days);
  // Array sort is stable, so equal starts keep date order.
  const sorted = days
    .flatMap(({ result }) => (result.ok ? [result.occurrence] : []))
    .sort((a, b) => a.startsAtMs - b.startsAtMs);
  const context = { now, zone, nominal };

  const containing = sorted.filter((occurrence) => occurrence.startsAtMs <= now && now < occurrence.endsAtMs);
  if (containing.length > 1) return conflict("overlapping-occurrences");
  const current = containing[0];
  if (current !== undefined) {
    const next = sorted.find((occurrence) => occurrence.startsAtMs > current.startsAtMs);
    if (next !== undefined && next.startsAtMs <= current.endsAtMs) return conflict("overlapping-occurrences");
    return running(
      "eating",
      context,
      transitionOf(current, "eating-start"),
      transitionOf(current, "fasting-start"),
      current,
    );
  }

  let previous: Occurrence | undefined;
  for (const occurrence of sorted) {
    if (occurrence.endsAtMs <= now && (previous === undefined || occurrence.endsAtMs > previous.endsAtMs)) {
      previous = occurrence;
    }
  }
  const next = sorted.find((occurrence) => occurrence.startsAtMs > now);
  if (previous === undefined || next === undefined) return conflict("unresolved-window");
  // A date that failed between the two windows would have had a window inside this fast.
  const from = previous.localStartDate;
  const to = next.localStartDate;
  for (const { date, result } of days) {
    if (!result.ok && from <= date && date <= to) return conflict(result.reason);
  }
  return running("fasting", context, transitionOf(previous, "fasting-start"), transitionOf(next, "eating-start"), next);
}
