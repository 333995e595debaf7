// What every section of the settings view builds from.
import type { ClockStore } from "../clock";
import type { Preferences } from "../device-time";
import { makeElement, makeParagraph } from "../dom";
import type { DesktopApi } from "../views";

export type SettingsHost = Pick<DesktopApi, "audio" | "resetReminders" | "saveFile" | "readFile" | "logging" | "desktop">;

export interface SettingsContext {
  store: ClockStore;
  host: SettingsHost;
  showMessage(text: string): void;
  now(): number;
  // Builds the view anew from the current state.
  rerender(): void;
}

// Stores a change of a copy of the preferences; the store's change rebuilds the view.
export function edit(store: ClockStore, change: (preferences: Preferences) => void): Promise<boolean> {
  return store.update((preferences) => {
    change(preferences);
    return preferences;
  });
}

export function settingsSection(title: string, intro: string): HTMLElement {
  const section = makeElement("section", "settings-section");
  section.append(makeElement("h2", "", title), makeParagraph(intro, "muted"));
  return section;
}
