// The device's time zone, and the one gate through which it may enter the stored preferences.
import { TimeZoneName, type Preferences } from "./schemas";

// The zone is read every second, and asking the platform means building a formatter (each holds
// its own ICU formatter, memory the script's collector does not see). The answer is kept while the
// local offset stays; a new zone with another offset is asked for at once, one with the same offset
// when the desktop layer reports the system's zone changed (`forgetDeviceTimeZone`).
let kept: { offset: number; zone: string } | null = null;

// The system named another zone: the next read asks the platform again.
export function forgetDeviceTimeZone(): void {
  kept = null;
}

export function deviceTimeZone(): string {
  const offset = new Date().getTimezoneOffset();
  if (kept === null || kept.offset !== offset) kept = { offset, zone: resolvedZone(new Intl.DateTimeFormat()) };
  return kept.zone;
}

function resolvedZone(formatter: Intl.DateTimeFormat): string {
  const zone: unknown = formatter.resolvedOptions().timeZone;
  // ICU can report no zone at all when the system names one it does not know.
  if (typeof zone !== "string") return "";
  // Some platforms report UTC as a zero offset.
  if (zone === "+00:00" || zone === "-00:00") return "UTC";
  return zone;
}

// The device may report a zone the stored document cannot hold (an offset zone such as
// "+01:00"); storing it would make every later save fail. Such a zone is not remembered.
export function storableTimeZone(zone: string): string | null {
  return TimeZoneName.safeParse(zone).success ? zone : null;
}

// The preferences with `lastKnownTimeZone` set to the zone when it can be stored, else unchanged.
export function withLastKnownTimeZone(preferences: Preferences, zone: string): Preferences {
  const storable = storableTimeZone(zone);
  if (storable === null) return preferences;
  return { ...preferences, lastKnownTimeZone: storable };
}
