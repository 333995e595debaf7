// The tracker as the rest of the page reaches it: its dialog, and the two checks an update
// install and a reset of the clock ask before they go on.
import { invoke, listen } from "../dom";
import type { ClockPort } from "./clock-port";
import { openTrackerDialog } from "./dialog";
import { TrackerResponse } from "./schemas";
import { TrackerStore, type TrackerPort } from "./store";

export interface DesktopLogging {
  open(): void;
  prepareUpdate(): Promise<boolean>;
  prepareReset(): Promise<boolean>;
}

export const desktopPort: TrackerPort = {
  request: (request) => invoke("logging_request", { request: JSON.stringify(request) }),
  readBackup: () => invoke("logging_read_backup"),
  saveBackup: (contents) => invoke("logging_save_backup", { contents }),
  convertLegacy: (secret) => invoke("logging_convert_legacy", { secret }),
};

export async function createDesktopLogging(clock: ClockPort): Promise<DesktopLogging> {
  document.body.classList.add("desktop-logging");
  const store = new TrackerStore(desktopPort, clock);
  await listen("logging-invalidated", () => void store.lock());
  window.addEventListener("pagehide", () => void store.lock());
  return {
    open: () => openTrackerDialog(store),
    prepareUpdate: async () => {
      if (store.busy) return false;
      await store.lock();
      return store.state !== "unlocked";
    },
    // Only a tracker that is off lets the clock be reset; one the page cannot ask refuses too.
    prepareReset: async () => {
      try {
        const parsed = TrackerResponse.safeParse(await desktopPort.request({ op: "status" }));
        return parsed.success && parsed.data.state === "off";
      } catch {
        return false;
      }
    },
  };
}
