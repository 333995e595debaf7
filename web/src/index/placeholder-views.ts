// Stand-ins for the views that are not part of this version yet: each says plainly what is
// missing instead of showing anything that looks like the real screen.
import { makeButton, makeElement, makeParagraph, openDialog } from "../dom";
import type { OpenSetupDialog, RenderedView, ViewBuilder } from "./view";

function placeholder(title: string, text: string): RenderedView {
  const element = makeElement("div", "view-placeholder");
  element.append(makeElement("h1", "", title), makeParagraph(text));
  return { element };
}

export const settingsPlaceholder: ViewBuilder = () =>
  placeholder("Settings", "The settings view is not available in this version yet.");

export const setupPlaceholder: OpenSetupDialog = (current) => {
  const handle = openDialog(current === null ? "Set your daily window" : "Edit your window");
  const actions = makeElement("div", "actions");
  actions.append(makeButton("Cancel", handle.close, "button secondary"));
  handle.dialog.append(makeParagraph("Setting the daily window is not available in this version yet."), actions);
  handle.show();
};
