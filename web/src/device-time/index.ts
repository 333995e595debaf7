// The shared module `device-time`: the clock document's schemas and defaults, backup parsing,
// the device's zone, and the date-time and schema libraries for the modules that build on them.
export { Temporal, z } from "./libraries";
export type { Result } from "./result";
export {
  BackupSettings,
  Choices,
  ClockTime,
  Data,
  Display,
  EndedSession,
  EpochMs,
  Preferences,
  Quiet,
  RecordingSession,
  Schedule,
  Session,
  SessionId,
  SettingsBackup,
  Sound,
  TimeZoneName,
  maxEpochMs,
  sessionsConsistent,
} from "./schemas";
export { defaultPreferences } from "./defaults";
export { maxBackupLength, parseSettingsBackup, validateState } from "./validate";
export type { BackupFailure, StateFailure } from "./validate";
export { deviceTimeZone, forgetDeviceTimeZone, storableTimeZone, withLastKnownTimeZone } from "./zone";
export { dateTimeFormat } from "./formatters";
