// The updates module, loaded on demand by the page's start-up. Checking for updates is not part
// of this version yet: the dialog shows the idle state and says so, and nothing is sent.
import { makeButton, makeElement, makeParagraph, openDialog } from "../dom";

export interface DesktopUpdates {
  open(): void;
}

function openIdleDialog(): void {
  const handle = openDialog("App updates");
  handle.dialog.classList.add("update-dialog");
  const status = makeParagraph("Check when you want to update.", "");
  status.setAttribute("role", "status");
  const actions = makeElement("div", "actions");
  actions.append(makeButton("Done", handle.close, "button secondary"));
  handle.dialog.append(status, makeParagraph("Checking for updates is not available in this version yet.", "small muted"), actions);
  handle.show();
}

// `prepare` answers whether an install may start; with no installs yet it is never asked.
export async function createDesktopUpdater(_prepare: () => Promise<boolean>): Promise<DesktopUpdates> {
  return { open: openIdleDialog };
}
