// The clock's time model and state: daily-window occurrences and status, reminder planning and
// the native reminder sync, and the page's clock store over the backend's state commands.
export {
  clockTimeFromMinutes,
  minutesOfDay,
  nominalDurations,
  resolveBoundary,
  resolveOccurrence,
  scheduleFromPreset,
  transitionOf,
  windowPresets,
} from "./occurrences";
export type {
  Adjustment,
  BoundaryResolution,
  NominalDurations,
  Occurrence,
  OccurrenceFailure,
  OccurrenceResult,
  PresetId,
  Transition,
  TransitionKind,
} from "./occurrences";
export { computeStatus } from "./status";
export type { ClockStatus, ConflictReason, PhaseWindow, RunningStatus } from "./status";
export { inQuietHours, nextReminder, reminderText, upcomingReminders, zonedClockTime } from "./reminders";
export type { Reminder, ReminderKind } from "./reminders";
export { NativeReminderSync, resetReminders } from "./native-sync";
export { planSignature, sameInputs } from "./plan-signature";
export type { PlanSignature } from "./plan-signature";
export type { NativeReminder, NativeSyncOptions, ReplaceReminders } from "./native-sync";
export { callStateCommand, createStateRepository } from "./state-repository";
export type { StateFailure, StateRepository, StateResult, StateSnapshot } from "./state-repository";
export { ClockStore, pruneSessions, storeMessages } from "./store";
export type { ClockStoreOptions, SavingState } from "./store";
