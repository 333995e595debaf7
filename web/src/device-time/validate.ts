// Checks of whole documents: the clock document answered by the backend, and a settings backup
// file before it is offered for restore.
import { sharedFacts } from "../shared";
import type { Result } from "./result";
import { Data, EpochMs, SettingsBackup } from "./schemas";

export type StateFailure = "invalid-time" | "invalid-data";
export type BackupFailure = "too-large" | "invalid-time" | "invalid-format" | "unsupported-version";

// Counted in UTF-16 code units, as the text arrives.
export const maxBackupLength = sharedFacts.backup.maxLength;

export function validateState(value: unknown, now: number): Result<Data, StateFailure> {
  if (!EpochMs.safeParse(now).success) return { ok: false, reason: "invalid-time" };
  const parsed = Data.safeParse(value);
  if (!parsed.success) return { ok: false, reason: "invalid-data" };
  // A document may only describe the past: the backend refuses anything later than its clock.
  const future = parsed.data.sessions.some(
    (session) => session.startedAtMs > now || (session.status === "ended" && session.endedAtMs > now),
  );
  if (future) return { ok: false, reason: "invalid-time" };
  return { ok: true, value: parsed.data };
}

function parseJson(text: string): { value: unknown } | null {
  try {
    return { value: JSON.parse(text) as unknown };
  } catch {
    return null;
  }
}

export function parseSettingsBackup(text: string, now: number): Result<SettingsBackup, BackupFailure> {
  if (text.length > maxBackupLength) return { ok: false, reason: "too-large" };
  if (!EpochMs.safeParse(now).success) return { ok: false, reason: "invalid-time" };
  const json = parseJson(text);
  if (json === null) return { ok: false, reason: "invalid-format" };
  const { value } = json;
  // The version is read before the shape, so a file from a newer version says so.
  if (typeof value === "object" && value !== null && Object.hasOwn(value, "schemaVersion")) {
    if ((value as { schemaVersion: unknown }).schemaVersion !== 1) return { ok: false, reason: "unsupported-version" };
  }
  const parsed = SettingsBackup.safeParse(value);
  if (!parsed.success) return { ok: false, reason: "invalid-format" };
  if (parsed.data.createdAtMs > now) return { ok: false, reason: "invalid-time" };
  return { ok: true, value: parsed.data };
}
