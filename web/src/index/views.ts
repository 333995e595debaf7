// The views the frame shows and the setup dialog it opens.
import { clockView } from "../clock-view";
import { settingsPlaceholder, setupPlaceholder } from "./placeholder-views";
import type { FrameViews } from "./view";

export const frameViews: FrameViews = {
  clock: clockView,
  settings: settingsPlaceholder,
  openSetupDialog: setupPlaceholder,
};
