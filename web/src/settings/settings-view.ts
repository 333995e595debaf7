// The settings view: display, reminders, the user's data and the desktop options. It holds no
// state: every control writes through the clock store or the host, and the next build shows the
// result.
import type { ClockStore } from "../clock";
import { makeElement, makeParagraph } from "../dom";
import type { ViewBuilder } from "../views";
import type { SettingsContext, SettingsHost } from "./context";
import { dataSection } from "./data-section";
import { desktopSection } from "./desktop-section";
import { displaySection } from "./display-section";
import { remindersSection } from "./reminders-section";
import { settingsTexts } from "./texts";

export interface SettingsViewOptions {
  now?: () => number;
  // Builds the view anew; by default through the store's change, which the frame follows.
  rerender?: () => void;
}

export function settingsView(
  store: ClockStore,
  host: SettingsHost,
  showMessage: (text: string) => void,
  options: SettingsViewOptions = {},
): HTMLElement {
  const context: SettingsContext = {
    store,
    host,
    showMessage,
    now: options.now ?? Date.now,
    rerender: options.rerender ?? (() => store.changed()),
  };
  const view = makeElement("div", "settings-view");
  view.append(
    makeElement("h1", "", "Settings"),
    makeParagraph(settingsTexts.autosave, "muted"),
    displaySection(context),
    remindersSection(context),
    dataSection(context),
    desktopSection(context),
  );
  return view;
}

// The view as the frame builds it.
export const settingsViewBuilder: ViewBuilder = (context) => ({
  element: settingsView(context.store, context.host, context.showMessage, { now: context.now }),
});
