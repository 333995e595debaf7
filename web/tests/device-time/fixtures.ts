// Small builders for clock documents and backups; each test states only what it changes.
import type { Data, EndedSession, Preferences, RecordingSession, Schedule, SettingsBackup } from "../../src/device-time";

export function schedule(eatingStart: string, eatingEnd: string, enabled = true): Schedule {
  return { schemaVersion: 1, eatingStart, eatingEnd, timeZonePolicy: "follow-device", enabled };
}

export function preferences(changes: Partial<Preferences> = {}): Preferences {
  return {
    schemaVersion: 1,
    schedule: schedule("09:00", "19:00"),
    lastKnownTimeZone: "Europe/Berlin",
    display: { timeFormat: "24-hour", theme: "dark" },
    sound: { enabled: true, volume: 0.5, eatingStartTone: "soft-bell", fastingStartTone: "gentle-fall", quietHours: null },
    storage: { rememberSettings: true, historyEnabled: false },
    ...changes,
  };
}

export function clockDocument(changes: Partial<Preferences> = {}, sessions: Data["sessions"] = []): Data {
  return { schemaVersion: 1, preferences: preferences(changes), sessions };
}

export function withHistory(sessions: Data["sessions"]): Data {
  return clockDocument({ storage: { rememberSettings: true, historyEnabled: true } }, sessions);
}

export function uuid(n: number): string {
  return `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
}

export function ended(n: number, startedAtMs: number, endedAtMs: number): EndedSession {
  return {
    schemaVersion: 1,
    id: uuid(n),
    startedAtMs,
    timeZone: "Asia/Tokyo",
    scheduleSnapshot: schedule("09:00", "19:00"),
    status: "ended",
    endedAtMs,
  };
}

export function recording(n: number, startedAtMs: number): RecordingSession {
  const { endedAtMs: _, status: __, ...fields } = ended(n, startedAtMs, startedAtMs + 1);
  return { ...fields, status: "recording" };
}

export function settingsBackup(createdAtMs: number): Extract<SettingsBackup, { kind: "settings" }> {
  const { schedule, lastKnownTimeZone, display, sound } = preferences();
  return {
    format: "nimbrel-backup",
    schemaVersion: 1,
    createdAtMs,
    settings: { schedule, lastKnownTimeZone, display, sound },
    kind: "settings",
  };
}

// Instants are written with their offsets, independent of the page's own zone arithmetic.
export const at = (text: string): number => {
  const ms = Date.parse(text);
  if (Number.isNaN(ms)) throw new Error(`bad instant ${text}`);
  return ms;
};
