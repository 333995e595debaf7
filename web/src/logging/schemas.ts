// The page's copy of the tracker's document rules: nothing the backend answers is shown before it
// passes these, and nothing is saved that fails them.
import { EpochMs, Session, SessionId, Temporal, TimeZoneName, z } from "../device-time";

export const maxSessions = 1000;
export const maxRecords = 10_000;
const maxNoteLength = 2000;
export const maxBackupText = 44_739_244;
const weightLimits = { kg: 1000, lb: 2205 } as const;

const Unit = z.enum(["kg", "lb"]);
const Mode = z.enum(["daily-window", "fasting-session"]);

function weightWithinLimit(weight: { value: number; unit: "kg" | "lb" }): boolean {
  return weight.value <= weightLimits[weight.unit];
}

const fastingFields = {
  schemaVersion: z.literal(1),
  id: SessionId,
  startedAtMs: EpochMs,
  timeZone: TimeZoneName,
};

export const FastingSession = z.union([
  z.strictObject({ ...fastingFields, status: z.literal("recording") }),
  z
    .strictObject({ ...fastingFields, status: z.literal("ended"), endedAtMs: EpochMs })
    .refine((session) => session.endedAtMs > session.startedAtMs, { message: "The end must be after the start." }),
]);

export const SessionLink = z.strictObject({ kind: Mode, id: SessionId });

const entryFields = {
  schemaVersion: z.literal(2),
  id: SessionId,
  mode: Mode,
  session: SessionLink.nullable(),
  recordedAtMs: EpochMs,
  timeZone: TimeZoneName,
};

const WeightEntry = z
  .strictObject({ ...entryFields, kind: z.literal("weight"), value: z.number().positive(), unit: Unit })
  .refine(weightWithinLimit, { message: "Weight exceeds the data-format limit." });

const NoteEntry = z
  .strictObject({ ...entryFields, kind: z.literal("note"), text: z.string().min(1).max(maxNoteLength) })
  .refine((entry) => entry.text === entry.text.trim(), { message: "Use a trimmed, nonempty note." });

export const Entry = z
  .union([WeightEntry, NoteEntry])
  .refine((entry) => entry.session === null || entry.session.kind === entry.mode, {
    message: "A link must match the entry mode.",
  });

export const Weight = z
  .strictObject({ value: z.number().positive(), unit: Unit })
  .refine(weightWithinLimit, { message: "Weight exceeds the data-format limit." });

// A real calendar date of 1970 to 2099, written exactly as the calendar writes it back.
function isLogDate(text: string): boolean {
  if (!/^(?:19[7-9]\d|20\d\d)-\d{2}-\d{2}$/.test(text)) return false;
  try {
    return Temporal.PlainDate.from(text, { overflow: "reject" }).toString() === text;
  } catch {
    return false;
  }
}

export const DailyLog = z
  .strictObject({
    id: SessionId,
    date: z.string(),
    timeZone: TimeZoneName,
    weight: Weight.nullable(),
    followedPlan: z.boolean().nullable(),
  })
  .refine((log) => isLogDate(log.date), { message: "Enter a valid date." })
  .refine((log) => log.weight !== null || log.followedPlan !== null, {
    message: "Enter a weight or whether you followed your plan.",
  });

type AnySession = { id: string; startedAtMs: number } & ({ status: "recording" } | { status: "ended"; endedAtMs: number });

// Both lists in start order, daily sessions first on equal starts (the sort is stable): every
// session but the last has ended, no later than its successor starts.
function sessionsInOrder(sessions: readonly AnySession[]): boolean {
  const ordered = [...sessions].sort((a, b) => a.startedAtMs - b.startedAtMs);
  return ordered.every((session, index) => {
    const next = ordered[index + 1];
    if (next === undefined) return true;
    return session.status === "ended" && session.endedAtMs <= next.startedAtMs;
  });
}

function unique(ids: readonly string[]): boolean {
  return new Set(ids).size === ids.length;
}

interface RecordsShape {
  dailySessions: AnySession[];
  fastingSessions: AnySession[];
  entries: Array<z.infer<typeof Entry>>;
  dailyLogs: Array<z.infer<typeof DailyLog>>;
}

function linksWithinSessions(records: RecordsShape): boolean {
  const lists = { "daily-window": records.dailySessions, "fasting-session": records.fastingSessions };
  return records.entries.every((entry) => {
    if (entry.session === null) return true;
    const link = entry.session;
    const session = lists[link.kind].find((candidate) => candidate.id === link.id);
    if (session === undefined || entry.recordedAtMs < session.startedAtMs) return false;
    return session.status === "recording" || entry.recordedAtMs <= session.endedAtMs;
  });
}

function recordsConsistent(records: RecordsShape): boolean {
  const sessions = [...records.dailySessions, ...records.fastingSessions];
  return (
    sessions.length <= maxSessions &&
    unique(sessions.map((session) => session.id)) &&
    records.entries.length + records.dailyLogs.length <= maxRecords &&
    unique([...records.entries, ...records.dailyLogs].map((item) => item.id)) &&
    unique(records.dailyLogs.map((log) => log.date)) &&
    sessionsInOrder(sessions) &&
    linksWithinSessions(records)
  );
}

export const TrackerRecords = z
  .strictObject({
    schemaVersion: z.literal(3),
    dailySessions: z.array(Session).max(maxSessions),
    fastingSessions: z.array(FastingSession).max(maxSessions),
    entries: z.array(Entry).max(maxRecords),
    dailyLogs: z.array(DailyLog).max(maxRecords),
  })
  .refine(recordsConsistent, {
    message: "Use unique IDs, non-overlapping sessions across modes, and valid typed links within their recorded interval.",
  });

export const RestorePreview = z.strictObject({
  token: SessionId,
  sessions: z.number().int().min(0).max(maxSessions),
  entries: z.number().int().min(0).max(maxRecords),
  expired: z.number().int().min(0).max(maxSessions + maxRecords),
  active: z.boolean(),
});

const Revision = z.string().length(36);

export const TrackerResponse = z.union([
  z.strictObject({ state: z.enum(["off", "locked"]), revision: Revision, records: z.null(), lease: z.null() }),
  z.strictObject({
    state: z.literal("unlocked"),
    revision: Revision,
    records: TrackerRecords,
    lease: SessionId,
    backup: z.string().max(maxBackupText).optional(),
    preview: RestorePreview.optional(),
  }),
]);

export type FastingSession = z.infer<typeof FastingSession>;
export type Entry = z.infer<typeof Entry>;
export type DailyLog = z.infer<typeof DailyLog>;
export type TrackerRecords = z.infer<typeof TrackerRecords>;
export type RestorePreview = z.infer<typeof RestorePreview>;
export type TrackerResponse = z.infer<typeof TrackerResponse>;
