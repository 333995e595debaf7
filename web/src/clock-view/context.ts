// What the clock view needs from the page around it: the clock store, the host services and the
// frame's own operations. Only the parts the view uses are named, so the frame's own view context
// fits as it is.
import type { SavingState } from "../clock";
import type { Preferences, Sound } from "../device-time";

export type ViewName = "clock" | "settings";

export interface ClockViewStore {
  readonly preferences: Preferences;
  readonly saving: SavingState;
  update(edit: (preferences: Preferences) => Preferences): Promise<boolean>;
}

export type AudioOutcome = { ok: true } | { ok: false; reason: string };

export interface ClockAudio {
  readonly ready: boolean;
  enable(): Promise<AudioOutcome>;
  preview(tone: Sound["eatingStartTone"], volume: number): unknown;
  stop(): void;
}

export interface ClockViewHost {
  readonly audio: ClockAudio;
  resetReminders(): void;
  // Toggles the window's full screen; rejects when the window refused.
  fullScreen(): Promise<unknown>;
  exitFullScreen(): Promise<unknown>;
}

export interface ClockViewContext {
  store: ClockViewStore;
  host: ClockViewHost;
  // The device's zone as the frame's tick last read it.
  zone(): string;
  editSchedule(): void;
  showView(view: ViewName): void;
  showMessage(text: string): void;
  // The page's wall clock in epoch milliseconds.
  now(): number;
}

export interface RenderedClockView {
  element: HTMLElement;
  // Refreshes the dial and every text for the instant (the page's wall clock when none is given);
  // the frame calls it every second while this build is shown.
  update: (instant?: number) => void;
}
