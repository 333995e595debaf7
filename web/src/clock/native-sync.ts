// Keeps the backend's list of native reminders in step with the schedule, the sound settings,
// the notifications option and the system zone. The backend never computes reminder times.
import { invoke } from "../dom";
import { deviceTimeZone, type Preferences } from "../device-time";
import { planSignature } from "./plan-signature";
import { inQuietHours, upcomingReminders, zonedClockTime, type ReminderKind } from "./reminders";

export interface NativeReminder {
  id: string;
  atMs: number;
  kind: ReminderKind;
  audible: boolean;
}

export type ReplaceReminders = (args: { items: NativeReminder[]; zone: string }) => Promise<unknown>;

export interface NativeSyncOptions {
  systemZone: string;
  notifications: () => boolean;
  replaceReminders?: ReplaceReminders;
  now?: () => number;
}

export const resendIntervalMs = 3_600_000;
// Items this close to the moment of sending could be past due when the backend checks them.
export const sendMarginMs = 50;

export class NativeReminderSync {
  // Last reported by the backend; planning and sending use it.
  systemZone: string;
  readonly #notifications: () => boolean;
  readonly #replaceReminders: ReplaceReminders;
  readonly #now: () => number;
  // What the last planned send was for; "" forces the next sync to send.
  #signature = "";
  readonly #signatureOf = planSignature();
  #sentAt = 0;
  #previousTickAt = 0;
  // Calls run one after another in planning order, so an older list never overwrites a newer one.
  #queue: Promise<boolean> = Promise.resolve(true);

  constructor(options: NativeSyncOptions) {
    this.systemZone = options.systemZone;
    this.#notifications = options.notifications;
    this.#replaceReminders = options.replaceReminders ?? ((args) => invoke("replace_reminders", args));
    this.#now = options.now ?? Date.now;
  }

  // The outcome of the latest queued call.
  get settled(): Promise<boolean> {
    return this.#queue;
  }

  clearSignature(): void {
    this.#signature = "";
  }

  syncNativeReminders(preferences: Preferences, instant: number): void {
    const zone = this.systemZone;
    const notifications = this.#notifications();
    const signature = this.#signatureOf(preferences.schedule, preferences.sound, notifications, zone);
    // The backend drops its list whenever its own tick sees the wall clock go back, however
    // small the step, so any step back past the previous tick resends.
    const wentBack = instant < this.#previousTickAt;
    this.#previousTickAt = instant;
    if (signature === this.#signature && !wentBack && instant - this.#sentAt < resendIntervalMs) return;
    // Stored before the call, so a refused list is not retried every second.
    this.#signature = signature;
    this.#sentAt = instant;
    const items = notifications ? plannedItems(preferences, instant, zone) : [];
    void this.sendNativeReminders(items, zone);
  }

  sendNativeReminders(items: NativeReminder[], zone: string): Promise<boolean> {
    this.#queue = this.#queue.then(async () => {
      const earliest = this.#now() + sendMarginMs;
      try {
        await this.#replaceReminders({ items: items.filter((item) => item.atMs > earliest), zone });
        return true;
      } catch {
        window.dispatchEvent(new Event("native-reminders-unavailable"));
        return false;
      }
    });
    return this.#queue;
  }

  // Empties the backend's list; the next sync plans the full list again in the system zone.
  reset(): void {
    this.#signature = "";
    void this.sendNativeReminders([], deviceTimeZone());
  }
}

function plannedItems(preferences: Preferences, instant: number, zone: string): NativeReminder[] {
  const { schedule, sound } = preferences;
  const audible = sound.enabled && sound.volume > 0;
  return upcomingReminders(schedule, instant, zone)
    .filter((reminder) => !inQuietHours(zonedClockTime(reminder.atMs, zone), sound.quietHours))
    .map((reminder) => ({ id: reminder.id, atMs: reminder.atMs, kind: reminder.kind, audible }));
}

// Both reminder paths at once: the page's own scheduler and the backend's list.
export function resetReminders(scheduler: { reset(): void }, sync: NativeReminderSync): void {
  scheduler.reset();
  sync.reset();
}
