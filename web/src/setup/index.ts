// The setup dialog, where the daily eating window is set or changed.
export { openSetupDialog } from "./setup-dialog";
