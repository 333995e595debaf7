// The settings view.
export { settingsView, settingsViewBuilder } from "./settings-view";
export type { SettingsViewOptions } from "./settings-view";
export type { SettingsHost } from "./context";
