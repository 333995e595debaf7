// What the page hands the two lazily loaded modules: the tracker's clock port, and the check
// that must pass before an update may install.
import type { ClockStore, NativeReminderSync } from "../clock";
import type { ClockPort, DesktopLogging } from "../logging";
import type { PageClock } from "./page-clock";

export interface ClockPortParts {
  store: ClockStore;
  sync: NativeReminderSync;
  resetReminders: () => void;
  clock: PageClock;
}

export function createClockPort(parts: ClockPortParts): ClockPort {
  const { store, sync, resetReminders, clock } = parts;
  return {
    current: () => store.preferences.schedule,
    setEnabled: async (enabled) => {
      if (store.preferences.schedule === null) return false;
      resetReminders();
      const updated = await store.update((preferences) =>
        preferences.schedule === null ? preferences : { ...preferences, schedule: { ...preferences.schedule, enabled } },
      );
      // Resent whatever the commit did: the backend's list must match what the page shows.
      sync.clearSignature();
      sync.syncNativeReminders(store.preferences, clock.now());
      const sent = await sync.settled;
      return updated && sent;
    },
  };
}

// Unsaved or unsavable settings would be lost by the restart an install makes.
export function updatePreparation(store: ClockStore, logging: DesktopLogging): () => Promise<boolean> {
  return async () => {
    if (store.saving === "saving" || store.saving === "failed" || store.saving === "protected") return false;
    return logging.prepareUpdate();
  };
}
