// The host services: everything a view reaches on the machine goes through this one object.
import type { ChimePlayer } from "../chimes";
import type { Preferences } from "../device-time";
import type { DesktopLogging } from "../logging";
import type { DesktopUpdates } from "../updates";

export interface DesktopOptions {
  background: boolean;
  notifications: boolean;
  autostart: boolean;
}

export interface DesktopServices {
  // The current options: replaced after a successful change, all off after a clock reset.
  readonly options: DesktopOptions;
  // Answers whether the options were changed; false leaves them as they were.
  update(options: DesktopOptions): Promise<boolean>;
  quit(): Promise<unknown>;
  readonly updates: DesktopUpdates;
}

export interface DesktopApi {
  readonly surface: "desktop";
  readonly audio: ChimePlayer;
  // Rejects with the backend's code when the publication cannot be opened.
  openPublication(sourceKey: string): Promise<unknown>;
  // Empties both reminder paths; the next tick plans them again.
  resetReminders(): void;
  tick(preferences: Preferences, instant: number, zone: string): void;
  // True when saved, false when the user cancelled; rejects with the backend's code.
  saveFile(contents: string): Promise<boolean>;
  // The chosen file's text, or null when the user cancelled; rejects with the backend's code.
  readFile(): Promise<string | null>;
  // Toggles the window's full screen.
  fullScreen(): Promise<void>;
  exitFullScreen(): Promise<void>;
  readonly desktop: DesktopServices;
  readonly logging: DesktopLogging;
}
