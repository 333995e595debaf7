// Desktop: the three desktop options, the update dialog and quitting.
import { makeButton, makeElement, makeField, makeInput, makeParagraph } from "../dom";
import type { DesktopOptions } from "../views";
import { settingsSection, type SettingsContext } from "./context";
import { settingsMessages, settingsTexts } from "./texts";

const optionLabels: ReadonlyArray<readonly [keyof DesktopOptions, string]> = [
  ["background", "Keep running after closing the window"],
  ["notifications", "Desktop notifications"],
  ["autostart", "Launch at sign-in"],
];

function optionField(context: SettingsContext, key: keyof DesktopOptions, label: string): HTMLLabelElement {
  const { host, showMessage } = context;
  const box = makeInput("checkbox");
  box.id = key;
  box.checked = host.desktop.options[key];
  box.addEventListener("change", async () => {
    const updated = await host.desktop.update({ ...host.desktop.options, [key]: box.checked });
    showMessage(updated ? settingsMessages.desktopUpdated : settingsMessages.desktopFailed);
    // The box shows the option as the backend now has it.
    context.rerender();
  });
  return makeField(label, box);
}

export function desktopSection(context: SettingsContext): HTMLElement {
  const { host } = context;
  const section = settingsSection("Desktop", settingsTexts.desktopIntro);
  section.append(...optionLabels.map(([key, label]) => optionField(context, key, label)));
  const details = makeElement("details");
  details.append(makeElement("summary", "", "Reminder details"), makeParagraph(settingsTexts.reminderDetails, "small muted"));
  section.append(
    makeParagraph(settingsTexts.lockScreen, "small muted"),
    details,
    makeButton("Check for updates", () => host.desktop.updates.open(), "button secondary"),
    // Refused while an update installs; the page has nothing to show for that.
    makeButton("Quit app", () => void host.desktop.quit().catch(() => undefined), "button secondary"),
  );
  return section;
}
