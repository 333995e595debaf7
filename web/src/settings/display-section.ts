// Display: appearance, time format and the full-screen clock.
import { makeButton, makeElement, makeField, makeSelect } from "../dom";
import { edit, settingsSection, type SettingsContext } from "./context";
import { settingsTexts } from "./texts";

const themes = [
  ["system", "Match device"],
  ["light", "Light"],
  ["dark", "Dark"],
] as const;

const timeFormats = [
  ["system", "Match device"],
  ["12-hour", "12-hour"],
  ["24-hour", "24-hour"],
] as const;

type Theme = (typeof themes)[number][0];
type TimeFormat = (typeof timeFormats)[number][0];

export function displaySection({ store }: SettingsContext): HTMLElement {
  const { display } = store.preferences;
  const theme = makeSelect(themes, display.theme);
  theme.id = "theme";
  theme.addEventListener("change", () => {
    void edit(store, (preferences) => {
      preferences.display.theme = theme.value as Theme;
    });
  });
  const format = makeSelect(timeFormats, display.timeFormat);
  format.id = "format";
  format.addEventListener("change", () => {
    void edit(store, (preferences) => {
      preferences.display.timeFormat = format.value as TimeFormat;
    });
  });
  const fields = makeElement("div", "time-fields");
  fields.append(makeField("Appearance", theme), makeField("Time format", format));

  const section = settingsSection("Display", settingsTexts.displayIntro);
  section.append(
    fields,
    // The frame switches to the clock view in wall mode.
    makeButton("Full-screen clock", () => window.dispatchEvent(new Event("enter-clock-view")), "button secondary"),
  );
  return section;
}
