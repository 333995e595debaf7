// The page's start-up: every step waits for the one before, and no view, tick or heartbeat exists
// before the frame is mounted, so nothing can edit the clock document while it loads.
import { ChimePlayer, ReminderScheduler, type ChimePlayerOptions } from "../chimes";
import { ClockStore, NativeReminderSync, createStateRepository } from "../clock";
import { deviceTimeZone, forgetDeviceTimeZone } from "../device-time";
import { invoke, listen } from "../dom";
import type * as LoggingModule from "../logging";
import type * as UpdatesModule from "../updates";
import type { DesktopApi } from "../views";
import { assembleDesktopApi, completeDesktopApi } from "./desktop-api";
import { noOptions, readDesktopOptions } from "./desktop-options";
import { mountApp, type FrameOptions } from "./frame";
import { createClockPort, updatePreparation } from "./module-ports";
import { systemClock, type PageClock } from "./page-clock";

export interface StartOptions {
  clock?: PageClock;
  audio?: ChimePlayerOptions;
  // The lazily loaded modules; each brings its own stylesheet.
  loadLogging?: () => Promise<Pick<typeof LoggingModule, "createDesktopLogging">>;
  loadUpdates?: () => Promise<Pick<typeof UpdatesModule, "createDesktopUpdater">>;
  frame?: FrameOptions;
}

export interface StartedPage {
  store: ClockStore;
  host: DesktopApi;
  // Stops the frame's timers and listeners and the heartbeat; the page itself never calls it.
  dispose: () => void;
}

export const rootMissing = "Application root missing.";

// The backend answers "unavailable" when the system names no zone; the device's zone stands in
// until the first heartbeat.
async function readSystemZone(): Promise<string> {
  try {
    const zone = await invoke("system_time_zone");
    if (typeof zone === "string") return zone;
  } catch {
    // Falls through to the device's zone.
  }
  return deviceTimeZone();
}

export async function startPage(options: StartOptions = {}): Promise<StartedPage> {
  const clock = options.clock ?? systemClock;
  const loadLogging = options.loadLogging ?? (() => import("../logging"));
  const loadUpdates = options.loadUpdates ?? (() => import("../updates"));

  const desktopOptions = { current: noOptions() };
  const repository = createStateRepository({
    now: clock.now,
    // The backend switches every desktop option off when it clears the clock.
    onCleared: () => {
      desktopOptions.current = noOptions();
    },
  });
  const store = new ClockStore(repository, { now: clock.now });
  const audio = new ChimePlayer(options.audio);
  const scheduler = new ReminderScheduler({
    audio,
    // With notifications on, the desktop notification speaks for an unfocused window.
    canPlayAudio: () => !desktopOptions.current.notifications || document.hasFocus(),
  });

  desktopOptions.current = await readDesktopOptions();
  const sync = new NativeReminderSync({
    systemZone: await readSystemZone(),
    notifications: () => desktopOptions.current.notifications,
    now: clock.now,
  });

  const base = assembleDesktopApi({ store, audio, scheduler, sync, options: desktopOptions, clock });
  const { createDesktopLogging } = await loadLogging();
  const logging = await createDesktopLogging(createClockPort({ store, sync, resetReminders: base.resetReminders, clock }));
  const { createDesktopUpdater } = await loadUpdates();
  const updates = await createDesktopUpdater(updatePreparation(store, logging));
  const host = completeDesktopApi(base, logging, updates);

  await store.load();
  const root = document.getElementById("app");
  if (root === null) throw new Error(rootMissing);
  const stopFrame = mountApp(root, store, host, { clock, ...options.frame });
  // End-to-end tests wait for this before they touch the page.
  document.documentElement.dataset.ready = "true";

  let unlisten = (): void => undefined;
  try {
    unlisten = await listen("clock-heartbeat", ({ payload }) => {
      // The system's zone name, empty when the system names none.
      if (typeof payload !== "string") return;
      // The kept device zone is read again only for a new offset; this is the other sign.
      if (payload !== sync.systemZone) forgetDeviceTimeZone();
      sync.systemZone = payload;
      sync.syncNativeReminders(store.preferences, clock.now());
    });
  } catch {
    // The page works on without zone updates and heartbeat syncs.
  }
  return {
    store,
    host,
    dispose: () => {
      stopFrame();
      unlisten();
    },
  };
}
