// What the frame and the views it shows share: the view context and the host services.
export type { DesktopApi, DesktopOptions, DesktopServices } from "./host";
export type { ApplySchedule, FrameViews, OpenSetupDialog, RenderedView, ViewBuilder, ViewContext, ViewName } from "./view";
