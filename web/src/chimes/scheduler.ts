// Announces each planned reminder inside the page while it is visible: once a second it checks
// whether the reminder planned at the previous tick has just fallen due, and delivers it once.
import { inQuietHours, nextReminder, planSignature, zonedClockTime, type Reminder } from "../clock";
import type { Preferences } from "../device-time";
import { sharedFacts } from "../shared";
import type { ChimePlayer } from "./chime-player";

// Both the gap since the previous tick and the lateness of the reminder.
export const deliveryWindowMs = sharedFacts.reminders.maxLatenessMs;
// Enough to cover a wall clock set back by days; older ids are forgotten.
export const rememberedIds = sharedFacts.reminders.rememberedIds;

export interface ReminderSchedulerOptions {
  audio: Pick<ChimePlayer, "ready" | "play">;
  // Whether a due chime may sound; the native notification covers the others.
  canPlayAudio: () => boolean;
  visible?: () => boolean;
  events?: EventTarget;
}

export class ReminderScheduler {
  readonly audio: Pick<ChimePlayer, "ready" | "play">;
  readonly canPlayAudio: () => boolean;
  next: Reminder | null = null;
  lastTick = 0;
  signature = "";
  readonly delivered: string[] = [];
  readonly #signatureOf = planSignature();
  readonly #visible: () => boolean;
  readonly #events: EventTarget;

  constructor(options: ReminderSchedulerOptions) {
    this.audio = options.audio;
    this.canPlayAudio = options.canPlayAudio;
    this.#visible = options.visible ?? (() => document.visibilityState === "visible");
    this.#events = options.events ?? window;
  }

  tick(preferences: Preferences, instant: number, zone: string): void {
    const signature = this.#signatureOf(preferences.schedule, preferences.sound, zone);
    const visible = this.#visible();
    const due = this.next;
    // A changed plan, a hidden page, a stalled page or a clock that went back delivers nothing:
    // only a reminder that fell due between two regular ticks of the same plan is announced.
    if (
      signature === this.signature &&
      visible &&
      this.lastTick !== 0 &&
      instant >= this.lastTick &&
      instant - this.lastTick <= deliveryWindowMs &&
      due !== null &&
      this.lastTick < due.atMs &&
      due.atMs <= instant &&
      instant - due.atMs <= deliveryWindowMs &&
      !this.delivered.includes(due.id)
    ) {
      this.#deliver(due, preferences, instant, zone);
    }
    this.signature = signature;
    if (visible) {
      this.next = nextReminder(preferences.schedule, instant, zone);
      this.lastTick = instant;
    } else {
      this.next = null;
      this.lastTick = 0;
    }
  }

  reset(): void {
    this.next = null;
    this.lastTick = 0;
    this.signature = "";
  }

  #deliver(reminder: Reminder, preferences: Preferences, instant: number, zone: string): void {
    this.delivered.push(reminder.id);
    if (this.delivered.length > rememberedIds) this.delivered.shift();
    this.#events.dispatchEvent(new CustomEvent("clock-reminder", { detail: reminder }));
    const { sound } = preferences;
    // Quiet hours silence only the chime, judged by the time of the tick; the notice stays.
    if (inQuietHours(zonedClockTime(instant, zone), sound.quietHours)) return;
    if (this.#visible() && sound.enabled && this.audio.ready && this.canPlayAudio()) this.audio.play(reminder, sound);
  }
}
