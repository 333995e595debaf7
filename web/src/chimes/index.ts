// The page's own reminder announcements: the chime tones and the once-a-second scheduler.
export { ChimePlayer, startTimeoutMs } from "./chime-player";
export type { AudioFailure, ChimeContext, ChimePlayerOptions } from "./chime-player";
export { ReminderScheduler, rememberedIds } from "./scheduler";
export type { ReminderSchedulerOptions } from "./scheduler";
export type { ToneName } from "./tones";
