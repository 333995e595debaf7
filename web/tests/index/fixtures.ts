// Stand-ins for the frame's surroundings: a clock the test drives, a clock document kept in
// memory, host services that record what they were asked, and two small views.
import type { StateRepository, StateResult } from "../../src/clock";
import type { Data } from "../../src/device-time";
import type { PageClock } from "../../src/index/page-clock";
import type { DesktopApi, FrameViews, ViewContext } from "../../src/views";

export class FakeClock implements PageClock {
  time: number;
  readonly timers: Array<{ ms: number; run: () => void; stopped: boolean }> = [];

  constructor(time: number) {
    this.time = time;
  }

  now = (): number => this.time;

  every = (ms: number, run: () => void): (() => void) => {
    const timer = { ms, run, stopped: false };
    this.timers.push(timer);
    return () => {
      timer.stopped = true;
    };
  };

  // Runs every live timer of that period once, at the given time.
  fire(ms: number, time = this.time): void {
    this.time = time;
    for (const timer of this.timers) if (timer.ms === ms && !timer.stopped) timer.run();
  }
}

export class MemoryRepository implements StateRepository {
  calls: string[] = [];
  committed: Data[] = [];
  revision = 0;
  data: Data | null = null;
  commitFails = false;

  async read(): Promise<StateResult> {
    this.calls.push("read");
    return { ok: true, value: { revision: `r${this.revision}`, data: this.data } };
  }

  async commit(_expected: string, data: Data): Promise<StateResult> {
    this.calls.push("commit");
    if (this.commitFails) return { ok: false, reason: "failed" };
    this.committed.push(structuredClone(data));
    this.data = structuredClone(data);
    this.revision += 1;
    return { ok: true, value: { revision: `r${this.revision}`, data } };
  }

  async clear(): Promise<StateResult> {
    this.calls.push("clear");
    this.data = null;
    return { ok: true, value: { revision: "cleared", data: null } };
  }
}

export interface HostRecord {
  calls: string[];
  fullScreenFails: boolean;
}

export function fakeHost(): { host: DesktopApi; record: HostRecord } {
  const record: HostRecord = { calls: [], fullScreenFails: false };
  const note = (name: string) => () => {
    record.calls.push(name);
  };
  const host = {
    surface: "desktop",
    resetReminders: note("resetReminders"),
    tick: (_preferences: unknown, instant: number, zone: string) => record.calls.push(`tick ${instant} ${zone}`),
    fullScreen: async () => {
      record.calls.push("fullScreen");
      if (record.fullScreenFails) throw "failed";
    },
    exitFullScreen: async () => {
      record.calls.push("exitFullScreen");
    },
    openPublication: async () => null,
    logging: { open: note("logging.open") },
  };
  return { host: host as unknown as DesktopApi, record };
}

// Views whose builds the test can tell apart and whose updater it can count.
export function testViews(): {
  views: FrameViews;
  contexts: ViewContext[];
  updates: string[];
  instants: number[];
  setups: unknown[];
} {
  const contexts: ViewContext[] = [];
  const updates: string[] = [];
  const instants: number[] = [];
  const setups: unknown[] = [];
  const build = (name: string) => (context: ViewContext) => {
    contexts.push(context);
    const element = document.createElement("div");
    element.className = `${name}-test-view`;
    const input = document.createElement("input");
    input.id = `${name}-volume`;
    const plain = document.createElement("button");
    for (const summary of ["first", "second", "third"]) {
      const details = document.createElement("details");
      details.append(Object.assign(document.createElement("summary"), { textContent: summary }));
      element.append(details);
    }
    element.append(input, plain);
    const update = (instant: number): void => {
      updates.push(name);
      instants.push(instant);
    };
    return { element, update };
  };
  return {
    views: {
      clock: build("clock"),
      settings: build("settings"),
      openSetupDialog: (...args) => setups.push(args),
    },
    contexts,
    updates,
    instants,
    setups,
  };
}
