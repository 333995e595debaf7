// The checks the page makes of its own before it shows or sends tracker data.
import { EpochMs, Temporal } from "../device-time";
import { TrackerRecords } from "./schemas";

const minPassphraseCharacters = 12;
export const maxPassphraseBytes = 1024;

export function passphraseBytes(text: string): number {
  return new TextEncoder().encode(text).length;
}

// Counted in code points, limited in UTF-8 bytes, and not white space only.
export function passphraseAcceptable(text: string): boolean {
  return [...text].length >= minPassphraseCharacters && passphraseBytes(text) <= maxPassphraseBytes && text.trim() !== "";
}

// The calendar date the zone shows at the instant, `daysBack` days earlier, as ISO text.
export function localDateOf(ms: number, zone: string, daysBack = 0): string {
  return Temporal.Instant.fromEpochMilliseconds(ms).toZonedDateTimeISO(zone).toPlainDate().subtract({ days: daysBack }).toString();
}

// The records, parsed, when they hold nothing from after `now`; else null.
export function acceptRecords(records: unknown, now: number): TrackerRecords | null {
  if (!EpochMs.safeParse(now).success) return null;
  const parsed = TrackerRecords.safeParse(records);
  if (!parsed.success) return null;
  const { dailySessions, fastingSessions, entries, dailyLogs } = parsed.data;
  const sessionsPast = [...dailySessions, ...fastingSessions].every(
    (session) => session.startedAtMs <= now && (session.status === "recording" || session.endedAtMs <= now),
  );
  const entriesPast = entries.every((entry) => entry.recordedAtMs <= now);
  const logsPast = dailyLogs.every((log) => log.date <= localDateOf(now, log.timeZone));
  return sessionsPast && entriesPast && logsPast ? parsed.data : null;
}
