import assert from "node:assert/strict";
import { afterEach, beforeEach, describe, test } from "node:test";

import { deviceTimeZone, type Data } from "../../src/device-time";
import type { ClockPort, DesktopLogging } from "../../src/logging";
import { rootMissing, startPage, type StartOptions, type StartedPage } from "../../src/index/start-up";
import { at, clockDocument } from "../device-time/fixtures";
import { installFakeBridge, type Call } from "../fake-bridge";
import { FakeClock, testViews } from "./fixtures";

const start = at("2026-01-05T08:00:00+09:00");

// Everything that happened, in order: the commands sent and the module steps.
let log: string[];
let calls: Call[];
let answers: Record<string, (args: Record<string, unknown>) => unknown>;
let clockPort: ClockPort | null;
let prepareUpdate: (() => Promise<boolean>) | null;
let trackerPrepares: boolean;
let page: StartedPage | null;

const refuse = (code: string) => (): never => {
  throw code;
};

function baseAnswers(data: Data | null = null): Record<string, (args: Record<string, unknown>) => unknown> {
  return {
    desktop_options: () => ({ background: false, notifications: false, autostart: false }),
    system_time_zone: () => "Asia/Tokyo",
    read_state: () => ({ revision: data === null ? "empty" : "r0", data }),
    commit_state: (args) => ({ revision: "r1", data: args.data }),
    clear_state: () => ({ revision: "r2", data: null }),
    replace_reminders: () => null,
    set_desktop_options: () => null,
    "event:listen": () => null,
    "event:unlisten": () => null,
  };
}

function modules(overrides: Partial<Record<"loadLogging" | "createLogging" | "loadUpdates" | "createUpdates", () => never>> = {}): StartOptions {
  const logging: DesktopLogging = {
    open: () => undefined,
    prepareUpdate: async () => trackerPrepares,
    prepareReset: async () => true,
  };
  return {
    loadLogging: async () => {
      log.push("load logging");
      overrides.loadLogging?.();
      return {
        createDesktopLogging: async (port) => {
          log.push("create logging");
          clockPort = port;
          overrides.createLogging?.();
          return logging;
        },
      };
    },
    loadUpdates: async () => {
      log.push("load updates");
      overrides.loadUpdates?.();
      return {
        createDesktopUpdater: async (prepare) => {
          log.push("create updates");
          prepareUpdate = prepare;
          overrides.createUpdates?.();
          return { open: () => undefined };
        },
      };
    },
  };
}

async function startWith(options: StartOptions = modules()): Promise<StartedPage> {
  page = await startPage({ clock: new FakeClock(start), frame: { views: testViews().views }, ...options });
  return page;
}

const settle = (): Promise<void> => new Promise((resolve) => setImmediate(resolve));
const sent = (command: string): Call[] => calls.filter((call) => call.cmd === command);

beforeEach(() => {
  log = [];
  clockPort = null;
  prepareUpdate = null;
  trackerPrepares = true;
  page = null;
  answers = baseAnswers();
  const bridge = installFakeBridge(async (call) => {
    const event = (call.args as { event?: string }).event;
    log.push(event === undefined ? call.cmd : `${call.cmd} ${event}`);
    const answer = answers[call.cmd];
    if (answer === undefined) throw `command ${call.cmd} not found`;
    return answer(call.args as Record<string, unknown>);
  });
  calls = bridge.calls;
  const root = document.createElement("div");
  root.id = "app";
  document.body.replaceChildren(root);
  delete document.documentElement.dataset.ready;
});

afterEach(() => {
  page?.dispose();
});

describe("start-up", () => {
  test("runs its steps in order and mounts the frame before the heartbeat", async () => {
    answers["event:listen"] = () => {
      log.push(`mounted: ${document.querySelector("#app > header") !== null}`);
      return null;
    };
    await startWith();
    assert.deepEqual(log, [
      "desktop_options",
      "system_time_zone",
      "load logging",
      "create logging",
      "load updates",
      "create updates",
      "read_state",
      "event:listen clock-heartbeat",
      "mounted: true",
    ]);
    assert.equal(document.documentElement.dataset.ready, "true");
  });

  const stops: Array<[string, Parameters<typeof modules>[0]]> = [
    ["the tracker module fails to load", { loadLogging: refuse("load failed") }],
    ["the tracker factory raises", { createLogging: refuse("listen refused") }],
    ["the updates module fails to load", { loadUpdates: refuse("load failed") }],
    ["the updates factory raises", { createUpdates: refuse("failed") }],
  ];
  for (const [what, overrides] of stops) {
    test(`ends when ${what}: no clock document, no frame, no heartbeat`, async () => {
      await assert.rejects(startWith(modules(overrides)));
      assert.deepEqual(sent("read_state"), []);
      assert.deepEqual(sent("event:listen"), []);
      assert.equal(document.querySelector("#app")?.childElementCount, 0);
      assert.equal(document.documentElement.dataset.ready, undefined);
    });
  }

  test("ends after loading the clock document when the root element is missing", async () => {
    document.body.replaceChildren();
    await assert.rejects(startWith(), { message: rootMissing });
    assert.equal(rootMissing, "Application root missing.");
    assert.equal(sent("read_state").length, 1);
    assert.deepEqual(sent("event:listen"), []);
  });

  test("a refused heartbeat subscription leaves the frame working", async () => {
    answers["event:listen"] = refuse("not allowed");
    await startWith();
    assert.ok(document.querySelector("#app > main"));
    assert.equal(document.documentElement.dataset.ready, "true");
  });

  const optionAnswers: Array<[string, () => unknown]> = [
    ["refused", refuse("failed")],
    ["missing a flag", () => ({ background: true, notifications: true })],
    ["carrying a foreign key", () => ({ background: true, notifications: true, autostart: true, extra: 1 })],
  ];
  for (const [what, answer] of optionAnswers) {
    test(`desktop options ${what} count as all off`, async () => {
      answers.desktop_options = answer;
      const { host } = await startWith();
      assert.deepEqual(host.desktop.options, { background: false, notifications: false, autostart: false });
    });
  }

  test("without a system zone the device's zone is used until the first heartbeat", async () => {
    answers.system_time_zone = refuse("unavailable");
    answers.read_state = () => ({ revision: "r0", data: clockDocument() });
    const { host, store } = await startWith();
    host.tick(store.preferences, start, "Asia/Tokyo");
    await settle();
    assert.deepEqual(sent("replace_reminders").map((call) => (call.args as { zone: string }).zone), [deviceTimeZone()]);

    // An empty zone from the heartbeat is sent as it is; the backend refuses it.
    answers.replace_reminders = refuse("invalid-data");
    let unavailable = 0;
    const count = (): void => {
      unavailable += 1;
    };
    window.addEventListener("native-reminders-unavailable", count);
    window.__nimbrelEvents?.dispatch("clock-heartbeat", "");
    await settle();
    window.removeEventListener("native-reminders-unavailable", count);
    assert.equal((sent("replace_reminders").at(-1)?.args as { zone: string }).zone, "");
    assert.equal(unavailable, 1);
  });
  test("a heartbeat naming another system zone makes the device zone be read afresh", async () => {
    await startWith();
    deviceTimeZone();
    const Platform = Intl.DateTimeFormat;
    let fresh = 0;
    Intl.DateTimeFormat = new Proxy(Platform, {
      construct(target, args: ConstructorParameters<typeof Intl.DateTimeFormat>) {
        if (args.length === 0) fresh += 1;
        return new target(...args);
      },
    });
    try {
      window.__nimbrelEvents?.dispatch("clock-heartbeat", "Asia/Tokyo");
      deviceTimeZone();
      assert.equal(fresh, 0);
      window.__nimbrelEvents?.dispatch("clock-heartbeat", "Europe/Paris");
      deviceTimeZone();
      assert.equal(fresh, 1);
    } finally {
      Intl.DateTimeFormat = Platform;
    }
  });
});

describe("changing the desktop options", () => {
  const on = { background: false, notifications: true, autostart: false };
  const off = { background: false, notifications: false, autostart: false };
  const cases: Array<{
    what: string;
    before: typeof on;
    after: typeof on;
    granted?: boolean;
    request?: string;
    setFails?: boolean;
    answer: boolean;
    commands: string[];
  }> = [
    {
      what: "switching notifications on while the permission is denied sends nothing",
      before: off,
      after: on,
      granted: false,
      request: "denied",
      answer: false,
      commands: ["notification:is_permission_granted", "notification:request_permission"],
    },
    {
      what: "switching notifications on after the permission is granted on request",
      before: off,
      after: on,
      granted: false,
      request: "granted",
      answer: true,
      commands: ["notification:is_permission_granted", "notification:request_permission", "set_desktop_options", "replace_reminders"],
    },
    {
      what: "switching notifications on with the permission already granted",
      before: off,
      after: on,
      granted: true,
      answer: true,
      commands: ["notification:is_permission_granted", "set_desktop_options", "replace_reminders"],
    },
    {
      what: "switching notifications off asks no permission",
      before: on,
      after: off,
      answer: true,
      commands: ["set_desktop_options", "replace_reminders"],
    },
    {
      what: "a refused change keeps the previous options",
      before: off,
      after: { ...off, autostart: true },
      setFails: true,
      answer: false,
      commands: ["set_desktop_options"],
    },
  ];
  for (const { what, before, after, granted, request, setFails, answer, commands } of cases) {
    test(what, async () => {
      answers.desktop_options = () => before;
      answers["notification:is_permission_granted"] = () => granted;
      answers["notification:request_permission"] = () => request;
      if (setFails === true) answers.set_desktop_options = refuse("failed");
      const { host } = await startWith();
      calls.length = 0;
      assert.equal(await host.desktop.update(after), answer);
      await settle();
      assert.deepEqual(
        calls.map((call) => call.cmd),
        commands,
      );
      assert.deepEqual(host.desktop.options, answer ? after : before);
      const list = sent("replace_reminders")[0]?.args as { items: unknown[] } | undefined;
      if (list !== undefined && !after.notifications) assert.deepEqual(list.items, []);
    });
  }

  test("a successful clock reset switches the page's options off without asking again", async () => {
    answers.desktop_options = () => ({ background: true, notifications: true, autostart: true });
    const { host, store } = await startWith();
    assert.equal(await store.forget(), true);
    assert.deepEqual(host.desktop.options, { background: false, notifications: false, autostart: false });
    assert.equal(sent("desktop_options").length, 1);
  });
});

describe("the ports of the lazily loaded modules", () => {
  test("switching the schedule without one answers false and changes nothing", async () => {
    await startWith();
    assert.equal(await clockPort?.setEnabled(false), false);
    assert.deepEqual(sent("commit_state"), []);
    assert.equal(clockPort?.current(), null);
  });

  for (const commitFails of [false, true]) {
    test(`switching the schedule off ${commitFails ? "with a failing commit still resends the list" : "commits and resends"}`, async () => {
      answers.read_state = () => ({ revision: "r0", data: clockDocument() });
      if (commitFails) answers.commit_state = refuse("failed");
      const { store } = await startWith();
      calls.length = 0;
      assert.equal(await clockPort?.setEnabled(false), !commitFails);
      assert.equal(store.preferences.schedule?.enabled, false);
      assert.equal(calls.at(-1)?.cmd, "replace_reminders");
      assert.equal(sent("commit_state").length, 1);
    });
  }

  const preparations: Array<[string, "saving" | "failed" | "protected" | "saved" | "session-only", boolean, boolean]> = [
    ["while saving", "saving", true, false],
    ["after a failed save", "failed", true, false],
    ["while protected", "protected", true, false],
    ["when saved, as the tracker answers", "saved", false, false],
    ["when saved and the tracker agrees", "saved", true, true],
    ["with nothing stored", "session-only", true, true],
  ];
  for (const [what, saving, tracker, expected] of preparations) {
    test(`an update install may start ${what}: ${expected}`, async () => {
      const { store } = await startWith();
      trackerPrepares = tracker;
      store.saving = saving;
      assert.equal(await prepareUpdate?.(), expected);
    });
  }
});

describe("host services", () => {
  for (const current of [false, true]) {
    test(`full screen toggles a window that is ${current ? "" : "not "}in full screen`, async () => {
      answers["window:is_fullscreen"] = () => current;
      answers["window:set_fullscreen"] = () => null;
      const { host } = await startWith();
      calls.length = 0;
      await host.fullScreen();
      await host.exitFullScreen();
      assert.deepEqual(calls, [
        { cmd: "window:is_fullscreen", args: {} },
        { cmd: "window:set_fullscreen", args: { fullscreen: !current } },
        { cmd: "window:set_fullscreen", args: { fullscreen: false } },
      ]);
    });
  }

  const files: Array<[string, () => unknown, (host: StartedPage["host"]) => Promise<unknown>, unknown]> = [
    ["a saved backup", () => true, (host) => host.saveFile("{}"), true],
    ["a cancelled save", () => false, (host) => host.saveFile("{}"), false],
    ["a chosen file", () => "text", (host) => host.readFile(), "text"],
    ["a cancelled open", () => null, (host) => host.readFile(), null],
  ];
  for (const [what, answer, call, expected] of files) {
    test(`answers ${what}`, async () => {
      answers.save_backup = answer;
      answers.read_backup = answer;
      const { host } = await startWith();
      assert.equal(await call(host), expected);
    });
  }

  const refusals: Array<[string, () => unknown, (host: StartedPage["host"]) => Promise<unknown>, string]> = [
    ["a refused save", refuse("failed"), (host) => host.saveFile("{}"), "failed"],
    ["a file too large", refuse("invalid-data"), (host) => host.readFile(), "invalid-data"],
    ["an open answered with neither text nor null", () => 5, (host) => host.readFile(), "failed"],
    ["a publication that cannot be opened", refuse("denied"), (host) => host.openPublication("trepanowski2017"), "denied"],
  ];
  for (const [what, answer, call, code] of refusals) {
    test(`passes on ${what} as its code`, async () => {
      answers.save_backup = answer;
      answers.read_backup = answer;
      answers.open_publication = answer;
      const { host } = await startWith();
      await assert.rejects(call(host), (error) => error === code);
    });
  }

  test("opens a publication by its source key", async () => {
    answers.open_publication = () => null;
    const { host } = await startWith();
    await host.openPublication("trepanowski2017");
    assert.deepEqual(sent("open_publication")[0]?.args, { publicationId: "trepanowski2017" });
  });
});

test("the mounted frame shows the clock view first", async () => {
  page = await startPage({ clock: new FakeClock(start), ...modules() });
  assert.ok(document.querySelector("#app > main > .clock-view"));
});
