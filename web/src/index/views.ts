// The views the frame shows and the setup dialog it opens.
import { clockView } from "../clock-view";
import { settingsViewBuilder } from "../settings";
import { openSetupDialog } from "../setup";
import type { FrameViews } from "../views";

export const frameViews: FrameViews = {
  clock: clockView,
  settings: settingsViewBuilder,
  openSetupDialog,
};
