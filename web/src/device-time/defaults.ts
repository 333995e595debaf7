import type { Preferences } from "./schemas";

// A new object on every call: callers edit what they get.
export function defaultPreferences(): Preferences {
  return {
    schemaVersion: 1,
    schedule: null,
    lastKnownTimeZone: null,
    display: { timeFormat: "12-hour", theme: "system" },
    sound: {
      enabled: false,
      volume: 0.2,
      eatingStartTone: "gentle-rise",
      fastingStartTone: "gentle-fall",
      quietHours: null,
    },
    storage: { rememberSettings: true, historyEnabled: false },
  };
}
