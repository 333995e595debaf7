// The tracker module, loaded on demand by the page's start-up. The encrypted tracker is not part
// of this version yet: its dialog says so, and with no tracker records to lock or protect nothing
// holds back an update install or a reset of the clock.
import type { Schedule } from "../device-time";
import { makeButton, makeElement, makeParagraph, openDialog } from "../dom";

// What the page hands the tracker: the stored schedule, and switching it on or off.
export interface ClockPort {
  current(): Schedule | null;
  setEnabled(enabled: boolean): Promise<boolean>;
}

export interface DesktopLogging {
  open(): void;
  prepareUpdate(): Promise<boolean>;
  prepareReset(): Promise<boolean>;
}

function openUnavailableDialog(): void {
  const handle = openDialog("Fasting tracker");
  const actions = makeElement("div", "actions");
  actions.append(makeButton("Back to clock", handle.close));
  handle.dialog.append(makeParagraph("The fasting tracker is not available in this version yet."), actions);
  handle.show();
}

export async function createDesktopLogging(_clock: ClockPort): Promise<DesktopLogging> {
  return {
    open: openUnavailableDialog,
    prepareUpdate: async () => true,
    prepareReset: async () => true,
  };
}
