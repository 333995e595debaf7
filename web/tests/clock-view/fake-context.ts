// A clock view context over plain records: a store that applies edits at once, a chime player
// whose readiness and answers a test sets, and host services that record what they were asked.
import type { AudioOutcome, ClockViewContext, ViewName } from "../../src/clock-view";
import type { SavingState } from "../../src/clock";
import type { Preferences } from "../../src/device-time";

export interface FakeClock {
  context: ClockViewContext;
  preferences: Preferences;
  saving: SavingState;
  now: number;
  zone: string;
  audioReady: boolean;
  enableOutcome: AudioOutcome;
  fullScreenFails: boolean;
  edits: Preferences[];
  messages: string[];
  calls: string[];
  views: ViewName[];
}

export function fakeClock(preferences: Preferences, now: number, zone: string): FakeClock {
  const fake: FakeClock = {
    preferences,
    saving: "saved",
    now,
    zone,
    audioReady: false,
    enableOutcome: { ok: true },
    fullScreenFails: false,
    edits: [],
    messages: [],
    calls: [],
    views: [],
    context: undefined as unknown as ClockViewContext,
  };
  fake.context = {
    store: {
      get preferences() {
        return fake.preferences;
      },
      get saving() {
        return fake.saving;
      },
      async update(edit) {
        fake.preferences = edit(structuredClone(fake.preferences));
        fake.edits.push(fake.preferences);
        return true;
      },
    },
    host: {
      audio: {
        get ready() {
          return fake.audioReady;
        },
        async enable() {
          fake.calls.push("enable");
          if (fake.enableOutcome.ok) fake.audioReady = true;
          return fake.enableOutcome;
        },
        preview(tone, volume) {
          fake.calls.push(`preview ${tone} ${volume}`);
          return { ok: true };
        },
        stop() {
          fake.calls.push("stop");
          fake.audioReady = false;
        },
      },
      resetReminders() {
        fake.calls.push("resetReminders");
      },
      async fullScreen() {
        fake.calls.push("fullScreen");
        if (fake.fullScreenFails) throw "failed";
      },
      async exitFullScreen() {
        fake.calls.push("exitFullScreen");
      },
    },
    zone: () => fake.zone,
    editSchedule: () => fake.calls.push("editSchedule"),
    showView: (view) => fake.views.push(view),
    showMessage: (text) => fake.messages.push(text),
    now: () => fake.now,
  };
  return fake;
}

// Lets the awaited steps of a click handler run.
export function settle(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}
