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

// An instant exactly at a window's start is eating; exactly at its end, fasting.
export function computeStatus(schedule: unknown, now: number, zone: string): ClockStatus {
  if (!EpochMs.safeParse(now).success || !TimeZoneName.safeParse(zone).success) return { status: "time-unavailable" };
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
  if (!todays.result.ok) return conflict(todays.result.reason);
  const days = [resolveDay(-2), resolveDay(-1), todays, resolveDay(1), resolveDay(2)];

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
