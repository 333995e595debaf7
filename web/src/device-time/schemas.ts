// The page's copy of the clock document's rules: every document the backend answers and every
// backup file is checked here before it is shown, adopted or sent.
import { Temporal, z } from "./libraries";

export const maxEpochMs = 4_102_444_799_999;
export const maxSessions = 1000;

export const EpochMs = z.number().int().min(0).max(maxEpochMs);

export const ClockTime = z.string().regex(/^(?:[01]\d|2[0-3]):[0-5]\d$/);

function zoneIsKnown(name: string): boolean {
  try {
    Temporal.Instant.fromEpochMilliseconds(0).toZonedDateTimeISO(name);
    return true;
  } catch {
    return false;
  }
}

// The pattern keeps offset zones such as "+01:00" out: the backend knows only named zones.
export const TimeZoneName = z
  .string()
  .min(1)
  .max(100)
  .regex(/^[A-Za-z][A-Za-z0-9_+\-/]*$/)
  .refine(zoneIsKnown, { message: "Use a supported named time zone." });

// Hyphenated form with version 1-8 and an RFC variant, or the nil and all-f UUIDs.
export const SessionId = z.uuid();

export const Schedule = z
  .strictObject({
    schemaVersion: z.literal(1),
    eatingStart: ClockTime,
    eatingEnd: ClockTime,
    timeZonePolicy: z.literal("follow-device"),
    enabled: z.boolean(),
  })
  .refine((schedule) => schedule.eatingStart !== schedule.eatingEnd, {
    message: "Choose different start and end times.",
    path: ["eatingEnd"],
  });

export const Display = z.strictObject({
  timeFormat: z.enum(["system", "12-hour", "24-hour"]),
  theme: z.enum(["system", "light", "dark"]),
});

export const Quiet = z
  .strictObject({ start: ClockTime, end: ClockTime })
  .refine((quiet) => quiet.start !== quiet.end, { message: "Quiet hours need different boundaries." });

const Tone = z.enum(["gentle-rise", "gentle-fall", "soft-bell"]);

export const Sound = z.strictObject({
  enabled: z.boolean(),
  volume: z.number().min(0).max(1),
  eatingStartTone: Tone,
  fastingStartTone: Tone,
  quietHours: Quiet.nullable(),
});

export const Choices = z
  .strictObject({ rememberSettings: z.boolean(), historyEnabled: z.boolean() })
  .refine((choices) => !choices.historyEnabled || choices.rememberSettings, {
    message: "History requires remembered settings.",
  });

export const Preferences = z.strictObject({
  schemaVersion: z.literal(1),
  schedule: Schedule.nullable(),
  lastKnownTimeZone: TimeZoneName.nullable(),
  display: Display,
  sound: Sound,
  storage: Choices,
});

const sessionFields = {
  schemaVersion: z.literal(1),
  id: SessionId,
  startedAtMs: EpochMs,
  timeZone: TimeZoneName,
  scheduleSnapshot: Schedule,
};

export const RecordingSession = z.strictObject({ ...sessionFields, status: z.literal("recording") });

export const EndedSession = z
  .strictObject({ ...sessionFields, status: z.literal("ended"), endedAtMs: EpochMs })
  .refine((session) => session.endedAtMs > session.startedAtMs, {
    message: "The end must be after the start.",
    path: ["endedAtMs"],
  });

export const Session = z.union([RecordingSession, EndedSession]);

export type Schedule = z.infer<typeof Schedule>;
export type Display = z.infer<typeof Display>;
export type Quiet = z.infer<typeof Quiet>;
export type Sound = z.infer<typeof Sound>;
export type Choices = z.infer<typeof Choices>;
export type Preferences = z.infer<typeof Preferences>;
export type RecordingSession = z.infer<typeof RecordingSession>;
export type EndedSession = z.infer<typeof EndedSession>;
export type Session = z.infer<typeof Session>;

// Unique ids; in start order every session but the last has ended, no later than its successor
// starts (touching is fine), so a recording session can only be the latest.
export function sessionsConsistent(sessions: readonly Session[]): boolean {
  const ids = new Set(sessions.map((session) => session.id));
  if (ids.size !== sessions.length) return false;
  const ordered = [...sessions].sort((a, b) => a.startedAtMs - b.startedAtMs);
  return ordered.every((session, index) => {
    const next = ordered[index + 1];
    if (next === undefined) return true;
    return session.status === "ended" && session.endedAtMs <= next.startedAtMs;
  });
}

export const Data = z
  .strictObject({
    schemaVersion: z.literal(1),
    preferences: Preferences,
    sessions: z.array(Session).max(maxSessions),
  })
  .refine((data) => data.preferences.storage.rememberSettings, {
    message: "Session-only preferences cannot be persisted.",
  })
  .refine((data) => data.preferences.storage.historyEnabled || data.sessions.length === 0, {
    message: "History must be enabled to retain sessions.",
  })
  .refine((data) => sessionsConsistent(data.sessions), {
    message: "Records must have unique IDs and non-overlapping times.",
  });

export type Data = z.infer<typeof Data>;

export const BackupSettings = z.strictObject({
  schedule: Schedule.nullable(),
  lastKnownTimeZone: TimeZoneName.nullable(),
  display: Display,
  sound: Sound,
});

const backupFields = {
  format: z.literal("nimbrel-backup"),
  schemaVersion: z.literal(1),
  createdAtMs: EpochMs,
  settings: BackupSettings,
};

const SettingsOnlyBackup = z.strictObject({ ...backupFields, kind: z.literal("settings") });

const SettingsAndHistoryBackup = z
  .strictObject({
    ...backupFields,
    kind: z.literal("settings-and-history"),
    sessions: z.array(EndedSession).max(maxSessions),
  })
  .refine(
    (backup) =>
      sessionsConsistent(backup.sessions) && backup.sessions.every((session) => session.endedAtMs <= backup.createdAtMs),
    { message: "History must be consistent and precede the export." },
  );

export const SettingsBackup = z.union([SettingsOnlyBackup, SettingsAndHistoryBackup]);

export type BackupSettings = z.infer<typeof BackupSettings>;
export type SettingsBackup = z.infer<typeof SettingsBackup>;
