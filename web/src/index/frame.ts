// The application frame: mounts the fixed parts, shows one view at a time and rebuilds it on
// every change of the clock store without losing the user's place, owns the page's one-second
// tick and one-minute prune, follows the device's zone, and answers the page-wide events.
import type { ClockStore } from "../clock";
import { deviceTimeZone, withLastKnownTimeZone } from "../device-time";
import type { DesktopApi, FrameViews, ViewContext, ViewName } from "../views";
import { buildFrame } from "./frame-layout";
import { openAboutDialog, openPrivacyDialog } from "./info-dialogs";
import { rememberPlace, restorePlace } from "./keep-place";
import { systemClock, type PageClock } from "./page-clock";
import { reminderDetail } from "./reminder-notice";
import { applyTheme } from "./theme";
import { frameViews } from "./views";

export const frameMessages = {
  wallViewOn: "Clock view is on. Choose Exit clock view to return.",
  online: "Back online. Your settings remain on this device.",
  offline: "You are offline. The clock keeps working on this device.",
  nativeUnavailable: "Background reminders unavailable. Keep the clock open and check notification settings.",
} as const;

export function zoneFollowMessage(zone: string): string {
  return `Your window now follows ${zone.replaceAll("_", " ")}. Recorded entries keep their original zone.`;
}

export const tickMs = 1000;
export const pruneMs = 60_000;
// How long a reminder notice stays after the reminder's own instant.
export const noticeMs = 60_000;

export interface FrameOptions {
  clock?: PageClock;
  deviceTimeZone?: () => string;
  views?: FrameViews;
}

export function mountApp(root: HTMLElement, store: ClockStore, host: DesktopApi, options: FrameOptions = {}): () => void {
  const clock = options.clock ?? systemClock;
  const readZone = options.deviceTimeZone ?? deviceTimeZone;
  const views = options.views ?? frameViews;

  let current: ViewName = "clock";
  let zone = readZone();
  let lastKnownZone = store.preferences.lastKnownTimeZone ?? zone;
  let updater: (() => void) | null = null;
  let noticeExpiry = 0;
  // The store's last message already shown; only a newer one is news worth showing.
  let seenMessageSerial = 0;

  const showMessage = (text: string): void => {
    layout.message.textContent = text;
    layout.message.hidden = text === "";
  };

  const showView = (view: ViewName): void => {
    current = view;
    renderView();
    layout.main.focus({ preventScroll: true });
  };

  const editSchedule = (): void => {
    views.openSetupDialog(
      store.preferences.schedule,
      async (schedule) => {
        host.resetReminders();
        await store.update((preferences) => {
          const enabled = preferences.schedule?.enabled ?? schedule.enabled;
          return withLastKnownTimeZone({ ...preferences, schedule: { ...schedule, enabled } }, zone);
        });
        document.querySelector<HTMLElement>('[data-action="edit"]')?.focus();
      },
      openAboutDialog,
      host.openPublication,
    );
  };

  const layout = buildFrame(root, {
    showClock: () => showView("clock"),
    showSettings: () => showView("settings"),
    openTracker: () => host.logging.open(),
    openPrivacy: openPrivacyDialog,
    openAbout: openAboutDialog,
  });

  const context: ViewContext = {
    store,
    host,
    showMessage,
    showView,
    editSchedule,
    zone: () => zone,
    now: () => clock.now(),
  };

  function renderView(): void {
    const place = rememberPlace(layout.main);
    applyTheme(store.preferences.display.theme);
    layout.clockButton.setAttribute("aria-current", current === "clock" ? "page" : "false");
    layout.settingsButton.setAttribute("aria-current", current === "settings" ? "page" : "false");
    updater = null;
    const view = views[current](context);
    layout.main.replaceChildren(view.element);
    updater = view.update ?? null;
    restorePlace(layout.main, place);
    // A message shown earlier must not come back over newer feedback at every rebuild.
    if (store.messageSerial !== seenMessageSerial) {
      seenMessageSerial = store.messageSerial;
      if (store.message !== "") showMessage(store.message);
    }
  }

  const tick = (): void => {
    const now = clock.now();
    zone = readZone();
    if (zone !== lastKnownZone) {
      lastKnownZone = zone;
      host.resetReminders();
      showMessage(zoneFollowMessage(zone));
      // Stored only when the document can hold it; an offset zone is followed but not stored.
      void store.followTimeZone(zone);
    }
    host.tick(store.preferences, now, zone);
    updater?.();
    if (now >= noticeExpiry) layout.notice.hide();
  };

  const onStoreChange = (): void => {
    host.resetReminders();
    layout.notice.hide();
    renderView();
  };

  const onReminder = (event: Event): void => {
    const reminder = reminderDetail(event);
    if (reminder === null || !layout.notice.show(reminder.kind)) return;
    noticeExpiry = reminder.atMs + noticeMs;
  };

  const onVisibility = (): void => {
    host.resetReminders();
    updater?.();
    void store.externalChange();
    store.prune();
  };

  const onFullScreenChange = (): void => {
    if (document.fullscreenElement == null) document.body.classList.remove("wall-view");
  };

  const onKeyDown = (event: KeyboardEvent): void => {
    if (event.key !== "Escape" || !document.body.classList.contains("wall-view")) return;
    document.body.classList.remove("wall-view");
    host.exitFullScreen().catch(() => undefined);
  };

  const onEnterClockView = (): void => {
    showView("clock");
    document.body.classList.add("wall-view");
    host.fullScreen().catch(() => showMessage(frameMessages.wallViewOn));
  };

  const onBeforeUnload = (event: BeforeUnloadEvent): void => {
    if (store.saving !== "saving" && store.saving !== "failed") return;
    event.preventDefault();
    event.returnValue = "";
  };

  const onOnline = (): void => showMessage(frameMessages.online);
  const onOffline = (): void => showMessage(frameMessages.offline);
  const onNativeUnavailable = (): void => showMessage(frameMessages.nativeUnavailable);
  const onColorScheme = (): void => applyTheme(store.preferences.display.theme);

  const colorScheme = window.matchMedia("(prefers-color-scheme: dark)");
  const windowListeners: Array<[string, (event: never) => void]> = [
    ["clock-reminder", onReminder],
    ["enter-clock-view", onEnterClockView],
    ["beforeunload", onBeforeUnload],
    ["online", onOnline],
    ["offline", onOffline],
    ["native-reminders-unavailable", onNativeUnavailable],
  ];
  const documentListeners: Array<[string, (event: never) => void]> = [
    ["visibilitychange", onVisibility],
    ["fullscreenchange", onFullScreenChange],
    ["keydown", onKeyDown],
  ];
  for (const [name, listener] of windowListeners) window.addEventListener(name, listener as EventListener);
  for (const [name, listener] of documentListeners) document.addEventListener(name, listener as EventListener);
  colorScheme.addEventListener("change", onColorScheme);
  store.addEventListener("change", onStoreChange);
  const stopTick = clock.every(tickMs, tick);
  const stopPrune = clock.every(pruneMs, () => store.prune());

  renderView();

  return () => {
    stopTick();
    stopPrune();
    for (const [name, listener] of windowListeners) window.removeEventListener(name, listener as EventListener);
    for (const [name, listener] of documentListeners) document.removeEventListener(name, listener as EventListener);
    colorScheme.removeEventListener("change", onColorScheme);
    store.removeEventListener("change", onStoreChange);
  };
}
