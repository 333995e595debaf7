import type { Schedule } from "../device-time";

// What the page hands the tracker: the stored schedule, and switching it on or off.
export interface ClockPort {
  current(): Schedule | null;
  setEnabled(enabled: boolean): Promise<boolean>;
}
