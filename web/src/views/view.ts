// How the frame and the things it shows meet. The frame rebuilds the current view on every change
// of the clock store and on every navigation, so a view builds its whole subtree from this
// context at each call and keeps no state of its own between builds; controls that must keep the
// focus across a rebuild carry fixed ids, and disclosure sections keep their open state by
// position.
import type { ClockStore } from "../clock";
import type { Schedule } from "../device-time";
import type { DesktopApi } from "./host";

export type ViewName = "clock" | "settings";

export interface ViewContext {
  store: ClockStore;
  host: DesktopApi;
  // The frame's one status line; a message stays until the next one replaces it.
  showMessage(text: string): void;
  showView(view: ViewName): void;
  // Opens the setup dialog over the stored schedule.
  editSchedule(): void;
  // The device's zone as the frame last read it (at mount and at every tick).
  zone(): string;
  // The page's wall clock in epoch milliseconds.
  now(): number;
}

export interface RenderedView {
  element: HTMLElement;
  // Called with the frame's instant every second and whenever the page becomes visible, while
  // this build is shown.
  update?: (instant: number) => void;
}

export type ViewBuilder = (context: ViewContext) => RenderedView;

export type ApplySchedule = (schedule: Schedule) => Promise<void>;

// Shows the setup dialog at once; `apply` gets a valid schedule and is awaited before it closes.
export type OpenSetupDialog = (
  current: Schedule | null,
  apply: ApplySchedule,
  openSafety: () => void,
  opener: (sourceKey: string) => Promise<unknown>,
) => void;

// What the frame shows: the two views and the setup dialog.
export interface FrameViews {
  clock: ViewBuilder;
  settings: ViewBuilder;
  openSetupDialog: OpenSetupDialog;
}
