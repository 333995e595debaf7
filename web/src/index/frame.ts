// The application frame: mounts the fixed parts, shows one view at a time and rebuilds it on
// every change of the clock store without losing the user's place, owns the page's one-second
// tick and one-minute prune, follows the device's zone, and answers the page-wide events.
import type { ClockStore } from "../clock";
import { deviceTimeZone, withLastKnownTimeZone } from "../device-time";
import type { DesktopApi, FrameViews, ViewContext, ViewName } from "../views";
import { buildFrame, type FrameLayout } from "./frame-layout";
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

// What the frame keeps between events.
interface Frame {
  readonly store: ClockStore;
  readonly host: DesktopApi;
  readonly clock: PageClock;
  readonly readZone: () => string;
  readonly views: FrameViews;
  readonly layout: FrameLayout;
  readonly context: ViewContext;
  current: ViewName;
  zone: string;
  lastKnownZone: string;
  updater: ((instant: number) => void) | null;
  noticeExpiry: number;
  // The store's last message already shown; only a newer one is news worth showing.
  seenMessageSerial: number;
}

type Listeners = Array<[string, (event: never) => void]>;

function createFrame(root: HTMLElement, store: ClockStore, host: DesktopApi, options: FrameOptions): Frame {
  const clock = options.clock ?? systemClock;
  const readZone = options.deviceTimeZone ?? deviceTimeZone;
  const zone = readZone();
  // The actions and the context run only once `frame` exists.
  const layout = buildFrame(root, {
    showClock: () => showView(frame, "clock"),
    showSettings: () => showView(frame, "settings"),
    openTracker: () => host.logging.open(),
    openPrivacy: openPrivacyDialog,
    openAbout: openAboutDialog,
  });
  const frame: Frame = {
    store,
    host,
    clock,
    readZone,
    views: options.views ?? frameViews,
    layout,
    context: {
      store,
      host,
      showMessage: (text) => showMessage(frame, text),
      showView: (view) => showView(frame, view),
      editSchedule: () => editSchedule(frame),
      zone: () => frame.zone,
      now: () => clock.now(),
    },
    current: "clock",
    zone,
    lastKnownZone: store.preferences.lastKnownTimeZone ?? zone,
    updater: null,
    noticeExpiry: 0,
    seenMessageSerial: 0,
  };
  return frame;
}

function showMessage(frame: Frame, text: string): void {
  frame.layout.message.textContent = text;
  frame.layout.message.hidden = text === "";
}

function showView(frame: Frame, view: ViewName): void {
  frame.current = view;
  renderView(frame);
  frame.layout.main.focus({ preventScroll: true });
}

function editSchedule(frame: Frame): void {
  const { store, host } = frame;
  frame.views.openSetupDialog(
    store.preferences.schedule,
    async (schedule) => {
      host.resetReminders();
      await store.update((preferences) => {
        const enabled = preferences.schedule?.enabled ?? schedule.enabled;
        return withLastKnownTimeZone({ ...preferences, schedule: { ...schedule, enabled } }, frame.zone);
      });
      document.querySelector<HTMLElement>('[data-action="edit"]')?.focus();
    },
    openAboutDialog,
    host.openPublication,
  );
}

function renderView(frame: Frame): void {
  const { layout, store, current } = frame;
  const place = rememberPlace(layout.main);
  applyTheme(store.preferences.display.theme);
  layout.clockButton.setAttribute("aria-current", current === "clock" ? "page" : "false");
  layout.settingsButton.setAttribute("aria-current", current === "settings" ? "page" : "false");
  frame.updater = null;
  const view = frame.views[current](frame.context);
  layout.main.replaceChildren(view.element);
  frame.updater = view.update ?? null;
  restorePlace(layout.main, place);
  // A message shown earlier must not come back over newer feedback at every rebuild.
  if (store.messageSerial !== frame.seenMessageSerial) {
    frame.seenMessageSerial = store.messageSerial;
    if (store.message !== "") showMessage(frame, store.message);
  }
}

function tick(frame: Frame): void {
  const { store, host } = frame;
  const now = frame.clock.now();
  frame.zone = frame.readZone();
  if (frame.zone !== frame.lastKnownZone) {
    frame.lastKnownZone = frame.zone;
    host.resetReminders();
    showMessage(frame, zoneFollowMessage(frame.zone));
    // Stored only when the document can hold it; an offset zone is followed but not stored.
    void store.followTimeZone(frame.zone);
  }
  host.tick(store.preferences, now, frame.zone);
  // A page not shown draws nothing; the visibility change brings the view up to date on return.
  if (!pageShown()) return;
  // The same instant as the reminders', so the clock status is resolved once per tick.
  frame.updater?.(now);
  if (now >= frame.noticeExpiry) frame.layout.notice.hide();
}

function pageShown(): boolean {
  return document.visibilityState === "visible";
}

// The page-wide events the frame answers.
function windowListeners(frame: Frame): Listeners {
  const { store, host } = frame;
  const onReminder = (event: Event): void => {
    const reminder = reminderDetail(event);
    if (reminder === null || !frame.layout.notice.show(reminder.kind)) return;
    frame.noticeExpiry = reminder.atMs + noticeMs;
  };
  const onEnterClockView = (): void => {
    showView(frame, "clock");
    document.body.classList.add("wall-view");
    host.fullScreen().catch(() => showMessage(frame, frameMessages.wallViewOn));
  };
  const onBeforeUnload = (event: BeforeUnloadEvent): void => {
    if (store.saving !== "saving" && store.saving !== "failed") return;
    event.preventDefault();
    event.returnValue = "";
  };
  return [
    ["clock-reminder", onReminder],
    ["enter-clock-view", onEnterClockView],
    ["beforeunload", onBeforeUnload],
    ["online", () => showMessage(frame, frameMessages.online)],
    ["offline", () => showMessage(frame, frameMessages.offline)],
    ["native-reminders-unavailable", () => showMessage(frame, frameMessages.nativeUnavailable)],
  ];
}

function documentListeners(frame: Frame): Listeners {
  const { store, host } = frame;
  const onVisibility = (): void => {
    host.resetReminders();
    if (pageShown()) frame.updater?.(frame.clock.now());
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
  return [
    ["visibilitychange", onVisibility],
    ["fullscreenchange", onFullScreenChange],
    ["keydown", onKeyDown],
  ];
}

// Starts the listeners and the timers; the answer stops them all.
function attach(frame: Frame): () => void {
  const { store, clock } = frame;
  const onStoreChange = (): void => {
    frame.host.resetReminders();
    frame.layout.notice.hide();
    renderView(frame);
  };
  const onColorScheme = (): void => applyTheme(store.preferences.display.theme);
  const colorScheme = window.matchMedia("(prefers-color-scheme: dark)");
  const onWindow = windowListeners(frame);
  const onDocument = documentListeners(frame);
  for (const [name, listener] of onWindow) window.addEventListener(name, listener as EventListener);
  for (const [name, listener] of onDocument) document.addEventListener(name, listener as EventListener);
  colorScheme.addEventListener("change", onColorScheme);
  store.addEventListener("change", onStoreChange);
  const stopTick = clock.every(tickMs, () => tick(frame));
  const stopPrune = clock.every(pruneMs, () => store.prune());
  return () => {
    stopTick();
    stopPrune();
    for (const [name, listener] of onWindow) window.removeEventListener(name, listener as EventListener);
    for (const [name, listener] of onDocument) document.removeEventListener(name, listener as EventListener);
    colorScheme.removeEventListener("change", onColorScheme);
    store.removeEventListener("change", onStoreChange);
  };
}

export function mountApp(root: HTMLElement, store: ClockStore, host: DesktopApi, options: FrameOptions = {}): () => void {
  const frame = createFrame(root, store, host, options);
  const detach = attach(frame);
  renderView(frame);
  return detach;
}
