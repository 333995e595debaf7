// A settings view mounted the way the frame mounts it: a clock store over the real state
// commands through the fake bridge, rebuilt on every change of the store, with host services
// that record what they were asked.
import { ClockStore, createStateRepository } from "../../src/clock";
import { defaultPreferences, type Data, type Preferences } from "../../src/device-time";
import type { DesktopOptions } from "../../src/views";
import { settingsView, type SettingsHost } from "../../src/settings";
import { installFakeBridge, type Call, type FakeBridge } from "../fake-bridge";

export const now = 1_800_000_000_000;

export class FakeAudio {
  ready = false;
  enableAnswer: "ok" | "denied" = "ok";
  calls: string[] = [];

  async enable() {
    this.calls.push("enable");
    if (this.enableAnswer === "denied") return { ok: false as const, reason: "denied" as const };
    this.ready = true;
    return { ok: true as const, value: undefined };
  }

  preview(tone: string, volume: number) {
    this.calls.push(`preview ${tone} ${volume}`);
    if (!this.ready) return { ok: false as const, reason: "denied" as const };
    return { ok: true as const, value: undefined };
  }

  stop() {
    this.calls.push("stop");
  }
}

// The backend's side of the clock document: answers the three state commands from memory.
export class FakeBackend {
  data: Data | null = null;
  revision = 0;
  commitAnswer: "ok" | "failed" = "ok";
  commits: Data[] = [];

  constructor(preferences: Preferences | null) {
    if (preferences !== null) this.data = { schemaVersion: 1, preferences, sessions: [] };
  }

  async answer(call: Call): Promise<unknown> {
    const snapshot = () => ({ revision: `00000000-0000-4000-8000-${String(this.revision).padStart(12, "0")}`, data: this.data });
    if (call.cmd === "read_state") return snapshot();
    if (call.cmd === "commit_state") {
      if (this.commitAnswer === "failed") throw "failed";
      this.data = structuredClone((call.args as { data: Data }).data);
      this.commits.push(this.data);
      this.revision += 1;
      return snapshot();
    }
    if (call.cmd === "clear_state") {
      this.data = null;
      this.revision += 1;
      return snapshot();
    }
    throw `unexpected command ${call.cmd}`;
  }
}

export interface Mounted {
  root: HTMLElement;
  store: ClockStore;
  backend: FakeBackend;
  bridge: FakeBridge;
  audio: FakeAudio;
  host: SettingsHost;
  options: DesktopOptions;
  calls: string[];
  messages: string[];
  // Answers of the host's fallible services, set by each test.
  answers: {
    saveFile: () => Promise<boolean>;
    readFile: () => Promise<string | null>;
    prepareReset: () => Promise<boolean>;
    updateOptions: (options: DesktopOptions) => Promise<boolean>;
  };
  find<E extends Element = HTMLElement>(selector: string): E;
  button(label: string): HTMLButtonElement;
}

export function preferencesWith(change: (preferences: Preferences) => void): Preferences {
  const preferences = defaultPreferences();
  change(preferences);
  return preferences;
}

export async function mountSettings(preferences: Preferences | null = defaultPreferences()): Promise<Mounted> {
  const backend = new FakeBackend(preferences);
  const bridge = installFakeBridge((call) => backend.answer(call));
  const store = new ClockStore(createStateRepository({ now: () => now }), { now: () => now });
  await store.load();
  const audio = new FakeAudio();
  const calls: string[] = [];
  const messages: string[] = [];
  const mounted = {} as Mounted;
  const options: DesktopOptions = { background: false, notifications: false, autostart: false };
  const answers: Mounted["answers"] = {
    saveFile: async () => true,
    readFile: async () => null,
    prepareReset: async () => true,
    updateOptions: async () => true,
  };
  const host: SettingsHost = {
    audio: audio as unknown as SettingsHost["audio"],
    resetReminders: () => calls.push("resetReminders"),
    saveFile: (contents) => {
      calls.push(`saveFile ${contents}`);
      return answers.saveFile();
    },
    readFile: () => {
      calls.push("readFile");
      return answers.readFile();
    },
    logging: {
      open: () => calls.push("logging.open"),
      prepareUpdate: async () => true,
      prepareReset: () => {
        calls.push("prepareReset");
        return answers.prepareReset();
      },
    },
    desktop: {
      get options() {
        return mounted.options;
      },
      update: async (next) => {
        calls.push(`update ${JSON.stringify(next)}`);
        const updated = await answers.updateOptions(next);
        if (updated) mounted.options = next;
        return updated;
      },
      quit: async () => {
        calls.push("quit");
        throw "refused";
      },
      updates: { open: () => calls.push("updates.open") },
    },
  };
  const root = document.createElement("main");
  document.body.append(root);
  const render = () => root.replaceChildren(settingsView(store, host, (text) => messages.push(text), { now: () => now }));
  Object.assign(mounted, {
    root,
    store,
    backend,
    bridge,
    audio,
    host,
    options,
    calls,
    messages,
    answers,
    find<E extends Element = HTMLElement>(selector: string): E {
      const element = document.querySelector<E>(selector);
      if (element === null) throw new Error(`No ${selector}`);
      return element;
    },
    button(label: string): HTMLButtonElement {
      const found = [...document.querySelectorAll<HTMLButtonElement>("button")].filter((b) => b.textContent === label);
      if (found.length !== 1) throw new Error(`${found.length} buttons "${label}"`);
      return found[0]!;
    },
  });
  store.addEventListener("change", render);
  render();
  return mounted;
}

export const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

export function change(element: HTMLInputElement | HTMLSelectElement, value?: string): void {
  if (value !== undefined) element.value = value;
  element.dispatchEvent(new Event("change", { bubbles: true }));
}
