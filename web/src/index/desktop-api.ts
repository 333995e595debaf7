// Assembles the host services from the page's parts.
import type { ChimePlayer, ReminderScheduler } from "../chimes";
import { resetReminders, type ClockStore, type NativeReminderSync } from "../clock";
import { invoke } from "../dom";
import type { DesktopLogging } from "../logging";
import type { DesktopUpdates } from "../updates";
import type { DesktopApi, DesktopOptions, DesktopServices } from "../views";
import { permitOptions } from "./desktop-options";
import type { PageClock } from "./page-clock";

// The services before the two lazily loaded modules exist.
export type DesktopApiBase = Omit<DesktopApi, "desktop" | "logging"> & { desktop: Omit<DesktopServices, "updates"> };

export interface HostParts {
  store: ClockStore;
  audio: ChimePlayer;
  scheduler: ReminderScheduler;
  sync: NativeReminderSync;
  options: { current: DesktopOptions };
  clock: PageClock;
}

async function setFullScreen(fullscreen: boolean): Promise<void> {
  await invoke("window:set_fullscreen", { fullscreen });
}

export function assembleDesktopApi(parts: HostParts): DesktopApiBase {
  const { store, audio, scheduler, sync, options, clock } = parts;

  const update = async (next: DesktopOptions): Promise<boolean> => {
    // Only the three flags travel; the backend refuses anything more.
    const wanted: DesktopOptions = {
      background: next.background,
      notifications: next.notifications,
      autostart: next.autostart,
    };
    try {
      if (!(await permitOptions(wanted, options.current))) return false;
      await invoke("set_desktop_options", { options: wanted });
    } catch {
      return false;
    }
    options.current = wanted;
    // The backend's list follows the new notifications flag at once.
    sync.clearSignature();
    sync.syncNativeReminders(store.preferences, clock.now());
    return true;
  };

  return {
    surface: "desktop",
    audio,
    openPublication: (sourceKey) => invoke("open_publication", { publicationId: sourceKey }),
    resetReminders: () => resetReminders(scheduler, sync),
    tick: (preferences, instant, zone) => {
      scheduler.tick(preferences, instant, zone);
      sync.syncNativeReminders(preferences, instant);
    },
    saveFile: async (contents) => (await invoke("save_backup", { contents })) === true,
    readFile: async () => {
      const answer = await invoke("read_backup");
      if (answer === null || typeof answer === "string") return answer;
      // Neither a text nor a cancellation: no file the page can use.
      throw "failed";
    },
    fullScreen: async () => {
      const current = await invoke("window:is_fullscreen");
      await setFullScreen(current !== true);
    },
    exitFullScreen: () => setFullScreen(false),
    desktop: {
      get options() {
        return options.current;
      },
      update,
      quit: () => invoke("quit_app"),
    },
  };
}

export function completeDesktopApi(base: DesktopApiBase, logging: DesktopLogging, updates: DesktopUpdates): DesktopApi {
  // The same objects, so the live `options` of `desktop` stays live.
  Object.assign(base.desktop, { updates });
  return Object.assign(base, { logging }) as DesktopApi;
}
