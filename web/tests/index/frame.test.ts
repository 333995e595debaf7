import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { afterEach, beforeEach, describe, test } from "node:test";

import { ClockStore, type SavingState } from "../../src/clock";
import type { Data, Schedule } from "../../src/device-time";
import { mountApp, noticeMs } from "../../src/index/frame";
import type { ApplySchedule, ViewContext } from "../../src/views";
import { at, clockDocument, schedule } from "../device-time/fixtures";
import { FakeClock, MemoryRepository, fakeHost, testViews, type HostRecord } from "./fixtures";

// The build setting the backend's build reads too.
const updateServer = JSON.parse(readFileSync(new URL("../../../packaging/update-server.json", import.meta.url), "utf8")) as {
  host: string;
  hostingProvider: string;
};

const start = at("2026-01-05T08:00:00+09:00");

let clock: FakeClock;
let repository: MemoryRepository;
let store: ClockStore;
let record: HostRecord;
let views: ReturnType<typeof testViews>;
let deviceZone: string;
let root: HTMLElement;
let dispose: () => void;

async function mount(data: Data | null = clockDocument({ lastKnownTimeZone: "Asia/Tokyo" })): Promise<void> {
  repository = new MemoryRepository();
  repository.data = data;
  store = new ClockStore(repository, { now: clock.now });
  await store.load();
  const fake = fakeHost();
  record = fake.record;
  root = document.createElement("div");
  root.id = "app";
  document.body.replaceChildren(root);
  dispose = mountApp(root, store, fake.host, { clock, deviceTimeZone: () => deviceZone, views: views.views });
}

const settle = (): Promise<void> => new Promise((resolve) => setImmediate(resolve));
const message = (): HTMLElement => root.querySelector<HTMLElement>(".message")!;
const notice = (): HTMLElement => root.querySelector<HTMLElement>(".reminder-notice")!;
const context = (): ViewContext => views.contexts.at(-1)!;
const buttonNamed = (text: string, scope: ParentNode = document): HTMLButtonElement =>
  [...scope.querySelectorAll("button")].find((button) => button.textContent === text)!;
const openDialogs = (): HTMLDialogElement[] => [...document.querySelectorAll("dialog")];

beforeEach(() => {
  clock = new FakeClock(start);
  views = testViews();
  deviceZone = "Asia/Tokyo";
});

// The document's visibility as the page reads it; the test window is always visible itself.
// true hides the page; a text names another state that is not "visible".
function hidePage(hidden: boolean | DocumentVisibilityState): void {
  const state = hidden === true ? "hidden" : hidden;
  if (state !== false) Object.defineProperty(document, "visibilityState", { value: state, configurable: true });
  else Reflect.deleteProperty(document, "visibilityState");
}

afterEach(() => {
  hidePage(false);
  dispose();
  document.body.className = "";
  for (const dialog of openDialogs()) dialog.remove();
});

describe("the frame", () => {
  test("builds its parts in order with their texts and roles", async () => {
    await mount();
    assert.deepEqual(
      [...root.children].map((child) => `${child.tagName.toLowerCase()}.${child.className}`),
      ["a.skip-link", "header.site-header", "div.message", "main.", "footer.site-footer", "section.reminder-notice"],
    );
    const skip = root.querySelector("a")!;
    assert.deepEqual([skip.textContent, skip.getAttribute("href")], ["Skip to content", "#main"]);
    const brand = root.querySelector("button.brand")!;
    assert.deepEqual([brand.getAttribute("aria-label"), brand.querySelector("span")?.textContent], ["Nimbrel home", "Nimbrel"]);
    const mark = brand.querySelector("svg.brand-mark")!;
    assert.deepEqual(
      ["viewBox", "aria-hidden", "focusable", "fill", "stroke", "stroke-width"].map((name) => mark.getAttribute(name)),
      ["0 0 32 32", "true", "false", "none", "currentColor", "2.5"],
    );
    assert.deepEqual(
      [mark.querySelector("circle")?.getAttribute("r"), mark.querySelector("path")?.getAttribute("d")],
      ["13", "M16 3v13h13"],
    );
    const nav = root.querySelector("nav.navigation")!;
    assert.equal(nav.getAttribute("aria-label"), "Main navigation");
    assert.deepEqual(
      [...nav.querySelectorAll("button")].map((button) => [button.textContent, button.className]),
      [
        ["Clock", "nav-button"],
        ["Fasting tracker", "nav-button"],
        ["Settings", "nav-button"],
        ["Privacy", "nav-button privacy-link"],
      ],
    );
    assert.equal(message().getAttribute("role"), "status");
    assert.equal(message().hidden, true);
    const main = root.querySelector("main")!;
    assert.deepEqual([main.id, main.tabIndex], ["main", -1]);
    assert.deepEqual(
      [...root.querySelector("footer")!.children].map((child) => [child.tagName.toLowerCase(), child.className, child.textContent]),
      [
        ["p", "small muted", "Your schedule. Change or stop anytime."],
        ["button", "text-button", "Privacy"],
        ["button", "text-button", "About & safety"],
        ["p", "build-note", "General-wellness scheduling for adults"],
      ],
    );
    for (const privacy of root.querySelectorAll("button")) {
      if (privacy.textContent === "Privacy") assert.equal(privacy.getAttribute("aria-haspopup"), "dialog");
    }
    assert.deepEqual(
      ["aria-label", "aria-live", "aria-atomic"].map((name) => notice().getAttribute(name)),
      ["Eating-window reminder", "polite", "true"],
    );
    assert.equal(notice().hidden, true);
  });

  test("navigates between the views and marks the current one", async () => {
    await mount();
    const [clockButton, trackerButton, settingsButton] = root.querySelectorAll("nav button");
    assert.ok(root.querySelector(".clock-test-view"));
    (settingsButton as HTMLButtonElement).click();
    assert.ok(root.querySelector(".settings-test-view"));
    assert.deepEqual(
      [clockButton!.getAttribute("aria-current"), settingsButton!.getAttribute("aria-current")],
      ["false", "page"],
    );
    assert.equal(document.activeElement, root.querySelector("main"));
    (trackerButton as HTMLButtonElement).click();
    assert.deepEqual(record.calls, ["logging.open"]);
    root.querySelector<HTMLButtonElement>("button.brand")!.click();
    assert.ok(root.querySelector(".clock-test-view"));
    assert.equal(clockButton!.getAttribute("aria-current"), "page");
  });

  test("applies the stored theme at every render", async () => {
    await mount(clockDocument({ display: { timeFormat: "24-hour", theme: "light" } }));
    assert.equal(document.documentElement.getAttribute("data-theme"), "light");
    await store.update((preferences) => ({ ...preferences, display: { ...preferences.display, theme: "dark" } }));
    assert.equal(document.documentElement.getAttribute("data-theme"), "dark");
  });
});

describe("rebuilding the view", () => {
  test("keeps the focus by id and the open disclosures by position", async () => {
    await mount();
    context().showView("settings");
    const before = root.querySelector<HTMLInputElement>("#settings-volume")!;
    before.focus();
    root.querySelectorAll("details")[1]!.open = true;
    store.changed();
    const after = root.querySelector<HTMLInputElement>("#settings-volume")!;
    assert.notEqual(after, before);
    assert.equal(document.activeElement, after);
    assert.deepEqual(
      [...root.querySelectorAll("details")].map((details) => details.open),
      [false, true, false],
    );
  });

  test("an element without an id does not take the focus back", async () => {
    await mount();
    root.querySelector<HTMLButtonElement>("main button")!.focus();
    store.changed();
    assert.notEqual(document.activeElement?.closest("main"), root.querySelector("main"));
  });

  test("forgets the previous view's updater", async () => {
    await mount();
    context().showView("settings");
    clock.fire(1000, start + 1000);
    assert.deepEqual(views.updates, ["settings"]);
  });

  test("shows a store message only when it is new", async () => {
    await mount();
    store.message = "Could not save. Previous settings are kept. Retry or save a backup.";
    store.changed();
    assert.equal(message().textContent, store.message);
    assert.equal(message().hidden, false);
    context().showMessage("This desktop setting could not be changed.");
    store.changed();
    assert.equal(message().textContent, "This desktop setting could not be changed.");
    store.message = "Settings updated from another window.";
    store.changed();
    assert.equal(message().textContent, "Settings updated from another window.");
    // The same text given again is a new message.
    context().showMessage("This desktop setting could not be changed.");
    store.message = "Settings updated from another window.";
    store.changed();
    assert.equal(message().textContent, "Settings updated from another window.");
    context().showMessage("");
    assert.equal(message().hidden, true);
  });

  test("shows the message of the first read at mount", async () => {
    await mount(clockDocument({ storage: { rememberSettings: true, historyEnabled: true } }));
    assert.match(message().textContent ?? "", /^History from another version/);
  });
});

describe("the one-second tick", () => {
  test("runs the host's tick with the time and zone, then the view's updater", async () => {
    await mount();
    views.updates.length = 0;
    clock.fire(1000, start + 1000);
    assert.deepEqual(record.calls, [`tick ${start + 1000} Asia/Tokyo`]);
    assert.deepEqual(views.updates, ["clock"]);
    // The same instant, so the reminders and the view judge one moment.
    assert.equal(views.instants.at(-1), start + 1000);
  });

  test("follows a new device zone once: message, reminders reset, stored zone", async () => {
    await mount(clockDocument({ lastKnownTimeZone: "Europe/Berlin" }));
    deviceZone = "America/New_York";
    clock.fire(1000);
    await settle();
    assert.equal(
      message().textContent,
      "Your window now follows America/New York. Recorded entries keep their original zone.",
    );
    assert.ok(record.calls.includes("resetReminders"));
    // Once per change: the next tick leaves newer feedback alone and stores nothing more.
    context().showMessage("Backup file saved.");
    clock.fire(1000);
    await settle();
    assert.equal(message().textContent, "Backup file saved.");
    assert.deepEqual(
      repository.committed.map((data) => data.preferences.lastKnownTimeZone),
      ["America/New_York"],
    );
    assert.equal(context().zone(), "America/New_York");
  });

  test("announces a zone the document cannot hold without storing it", async () => {
    await mount(clockDocument({ lastKnownTimeZone: "Europe/Berlin" }));
    deviceZone = "+01:00";
    clock.fire(1000);
    await settle();
    assert.match(message().textContent ?? "", /^Your window now follows \+01:00\./);
    assert.deepEqual(repository.committed, []);
    assert.equal(store.preferences.lastKnownTimeZone, "Europe/Berlin");
  });

  test("without a stored zone the device's zone counts as known", async () => {
    await mount(clockDocument({ lastKnownTimeZone: null }));
    clock.fire(1000);
    assert.equal(message().hidden, true);
  });

  for (const state of ["hidden", "prerender"] as DocumentVisibilityState[]) {
    test(`of a page ${state} keeps the reminders going but does no view work`, async () => {
      await mount();
      window.dispatchEvent(new CustomEvent("clock-reminder", { detail: { kind: "fasting-start", atMs: start } }));
      views.updates.length = 0;
      hidePage(state);
      clock.fire(1000, start + noticeMs);
      assert.deepEqual(record.calls, [`tick ${start + noticeMs} Asia/Tokyo`]);
      assert.deepEqual(views.updates, []);
      assert.equal(notice().hidden, false, "the notice stays until the page is shown");
      // Hiding updates nothing; coming back brings the view up to date at once.
      document.dispatchEvent(new Event("visibilitychange"));
      assert.deepEqual(views.updates, []);
      hidePage(false);
      clock.time = start + noticeMs + 10;
      document.dispatchEvent(new Event("visibilitychange"));
      assert.deepEqual(views.updates, ["clock"]);
      assert.equal(views.instants.at(-1), start + noticeMs + 10);
    });
  }

  test("writes nothing to the frame when nothing changed", async () => {
    await mount();
    const observer = new window.MutationObserver(() => undefined);
    observer.observe(root, { subtree: true, childList: true, characterData: true, attributes: true });
    clock.fire(1000, start + 1000);
    const records = observer.takeRecords();
    observer.disconnect();
    assert.deepEqual(records.map((record) => `${record.type} ${(record.target as Element).className}`), []);
  });

  test("stops both intervals when disposed", async () => {
    await mount();
    assert.deepEqual(
      clock.timers.map((timer) => timer.ms),
      [1000, 60000],
    );
    dispose();
    assert.ok(clock.timers.every((timer) => timer.stopped));
    dispose = () => undefined;
  });
});

describe("the reminder notice", () => {
  const remind = (detail: object): void => {
    window.dispatchEvent(new CustomEvent("clock-reminder", { detail }));
  };

  test("shows the reminder's texts for a minute after its instant", async () => {
    await mount();
    remind({ id: "x", occurrenceId: "o", kind: "eating-ending", atMs: start });
    assert.equal(notice().hidden, false);
    assert.deepEqual(
      [...notice().children].map((child) => [child.tagName.toLowerCase(), child.textContent]),
      [
        ["h2", "Eating window ends in 1 hour"],
        ["p", "Your scheduled eating window closes in one hour."],
        ["button", "Dismiss reminder"],
      ],
    );
    clock.fire(1000, start + 59_999);
    assert.equal(notice().hidden, false);
    clock.fire(1000, start + 60_000);
    assert.equal(notice().hidden, true);
  });

  const hiders: Array<[string, () => void]> = [
    ["Dismiss reminder", () => buttonNamed("Dismiss reminder", notice()).click()],
    ["a store change", () => store.changed()],
  ];
  for (const [what, hide] of hiders) {
    test(`hides at once on ${what}`, async () => {
      await mount();
      remind({ id: "x", occurrenceId: "o", kind: "fasting-start", atMs: start });
      hide();
      assert.equal(notice().hidden, true);
    });
  }

  test("ignores a reminder without a known kind", async () => {
    await mount();
    remind({ id: "x", occurrenceId: "o", kind: "lunch", atMs: start });
    remind({ kind: "eating-start" });
    assert.equal(notice().hidden, true);
  });
});

describe("page events", () => {
  const messages: Array<[string, string]> = [
    ["online", "Back online. Your settings remain on this device."],
    ["offline", "You are offline. The clock keeps working on this device."],
    ["native-reminders-unavailable", "Background reminders unavailable. Keep the clock open and check notification settings."],
  ];
  for (const [event, text] of messages) {
    test(`"${event}" shows its message`, async () => {
      await mount();
      window.dispatchEvent(new Event(event));
      assert.equal(message().textContent, text);
    });
  }

  test("a visibility change resets reminders, updates the view and re-reads the store", async () => {
    await mount();
    views.updates.length = 0;
    repository.calls.length = 0;
    document.dispatchEvent(new Event("visibilitychange"));
    await settle();
    assert.deepEqual(record.calls.slice(0, 1), ["resetReminders"]);
    assert.deepEqual(views.updates.slice(0, 1), ["clock"]);
    assert.deepEqual(repository.calls, ["read"]);
  });

  const escapes: Array<[string, boolean, string[]]> = [
    ["Escape in the wall view leaves it and the window's full screen", true, ["exitFullScreen"]],
    ["Escape outside the wall view does nothing", false, []],
  ];
  for (const [what, wall, calls] of escapes) {
    test(what, async () => {
      await mount();
      document.body.classList.toggle("wall-view", wall);
      document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
      assert.equal(document.body.classList.contains("wall-view"), false);
      assert.deepEqual(record.calls, calls);
    });
  }

  test("another key in the wall view keeps it", async () => {
    await mount();
    document.body.classList.add("wall-view");
    document.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter" }));
    assert.equal(document.body.classList.contains("wall-view"), true);
  });

  test("leaving document full screen ends the wall view", async () => {
    await mount();
    document.body.classList.add("wall-view");
    document.dispatchEvent(new Event("fullscreenchange"));
    assert.equal(document.body.classList.contains("wall-view"), false);
  });

  for (const fails of [false, true]) {
    test(`"enter-clock-view" shows the clock in the wall view${fails ? " and words a failed full screen" : ""}`, async () => {
      await mount();
      context().showView("settings");
      record.fullScreenFails = fails;
      window.dispatchEvent(new Event("enter-clock-view"));
      await settle();
      assert.ok(root.querySelector(".clock-test-view"));
      assert.equal(document.body.classList.contains("wall-view"), true);
      assert.deepEqual(record.calls, ["fullScreen"]);
      assert.equal(message().textContent, fails ? "Clock view is on. Choose Exit clock view to return." : "");
    });
  }

  const leaving: Array<[SavingState, boolean]> = [
    ["saving", true],
    ["failed", true],
    ["saved", false],
    ["protected", false],
    ["session-only", false],
  ];
  for (const [saving, asks] of leaving) {
    test(`leaving the page while ${saving} ${asks ? "asks" : "does not ask"} to confirm`, async () => {
      await mount();
      store.saving = saving;
      const event = new Event("beforeunload", { cancelable: true });
      window.dispatchEvent(event);
      assert.equal(event.defaultPrevented, asks);
    });
  }
});

describe("editing the schedule", () => {
  async function applyThroughDialog(stored: Schedule | null, chosen: Schedule): Promise<Data> {
    await mount(clockDocument({ schedule: stored, lastKnownTimeZone: "Europe/Berlin" }));
    context().editSchedule();
    const [current, apply, openSafety] = views.setups[0] as [Schedule | null, ApplySchedule, () => void];
    assert.deepEqual(current, stored);
    assert.equal(typeof openSafety, "function");
    await apply(chosen);
    assert.ok(record.calls.includes("resetReminders"));
    return repository.committed.at(-1)!;
  }

  test("keeps a paused schedule paused and stores the current zone", async () => {
    const committed = await applyThroughDialog(schedule("09:00", "19:00", false), schedule("10:00", "18:00", true));
    assert.deepEqual(committed.preferences.schedule, schedule("10:00", "18:00", false));
    assert.equal(committed.preferences.lastKnownTimeZone, "Asia/Tokyo");
  });

  test("takes the dialog's flag for a first schedule", async () => {
    const committed = await applyThroughDialog(null, schedule("10:00", "18:00", true));
    assert.deepEqual(committed.preferences.schedule, schedule("10:00", "18:00", true));
  });

  test("keeps the stored zone when the device's zone cannot be stored", async () => {
    deviceZone = "+01:00";
    const committed = await applyThroughDialog(null, schedule("10:00", "18:00", true));
    assert.equal(committed.preferences.lastKnownTimeZone, "Europe/Berlin");
  });
});

describe("the information dialogs", () => {
  const privacy: Array<[string, string]> = [
    [
      "Your data stays here",
      "Your schedule and settings save on this device. Your clock data\u2014including reminder times, research selections, history, and backups\u2014is never uploaded. No account or automatic sync. Research selections are temporary.",
    ],
    [
      "Backups and deletion",
      "Use Settings to back up or reset your clock. Settings backups are not encrypted; anyone with the file can read them. Reset does not delete exported copies. Clearing browser data or losing your device can erase saved settings.",
    ],
    [
      "Local reminders",
      "Reminders are scheduled on your device, with no server push service. If enabled, notifications may show eating-window messages on your lock screen. Your device\u2019s notification settings and privacy rules apply.",
    ],
    [
      "Your tracker",
      "Dates, weights, and plan check-ins stay encrypted on this computer. Daily logs are kept for 90 days; encrypted backup files last until you delete them.",
    ],
    [
      "Desktop connections",
      `No analytics or automatic update checks. Checking for updates contacts ${updateServer.host}, hosted by ${updateServer.hostingProvider}, which receives connection details such as your IP address. No settings or tracker records are sent. Your operating system, backup software, and external links have their own privacy policies.`,
    ],
  ];

  const about: Array<[string, string]> = [
    [
      "Using the clock",
      "Amber shows scheduled eating hours; blue shows fasting hours. Your window repeats daily in your device\u2019s time zone. The dial shows a 24-hour day; the countdown uses elapsed time. At clock changes, skipped times move forward and repeated times use the earlier occurrence. Edit conflicting windows to resume the countdown.",
    ],
    [
      "Reminders",
      "Alerts mark opening, one hour before closing, and closing. Windows of an hour or less skip the advance alert. Quiet hours mute sounds and device notifications; in-app alerts stay visible. Missed alerts do not replay. Sounds need the clock open. Background notifications need the app running and system permission. Quit, sleep, or notification settings can stop them. Reopen after travel or a clock change.",
    ],
    [
      "Understanding research",
      "Studies differ, and results vary. Longer fasting is not automatically better; benefits may be similar to other dietary approaches. This app has not been tested for health outcomes. It does not measure fat loss, ketosis, autophagy, or whether you followed a fast.",
    ],
    [
      "Research filters",
      "Goals filter selected studies, including mixed results and no clear benefit. Order reflects topic matches and publication counts, not expected benefits. Selections are temporary and excluded from backups. Summaries work offline. Citations open the publisher\u2019s website; your times, settings, and goals are not sent.",
    ],
    [
      "Privacy and storage",
      "Settings save on this device. No account or automatic sync. Your settings, history, research selections, and backup contents are not uploaded. The desktop app has no analytics or automatic update checks. Clearing app or browser data, private browsing, or device loss can erase records. Device backups may keep copies.",
    ],
    [
      "Offline access",
      "The desktop app works offline. Check for updates in Settings; downloading an update needs an internet connection. System notification services and device backups follow their own privacy policies.",
    ],
    [
      "Backups and deletion",
      "Settings backups are readable files; tracker backups are encrypted. Keep both private. Deleting app data does not remove exported files, device backups, hosting logs, or copies on other devices. Deletion does not guarantee forensic erasure. A small marker with no schedule or history prevents other open windows from restoring deleted clock data.",
    ],
  ];

  // Tag, class and text of every child after the dialog's head.
  const content = (dialog: HTMLDialogElement): string[][] =>
    [...dialog.children].slice(1).map((child) => [child.tagName.toLowerCase(), child.className, child.textContent ?? ""]);

  test("Privacy shows its sections and returns the focus to its button", async () => {
    await mount();
    const opener = buttonNamed("Privacy", root.querySelector("nav")!);
    opener.click();
    const [dialog] = openDialogs();
    assert.equal(dialog?.querySelector(".dialog-head h2")?.textContent, "Privacy");
    assert.deepEqual(content(dialog!), [
      ...privacy.flatMap(([heading, text]) => [
        ["h3", "", heading],
        ["p", "muted", text],
      ]),
      ["button", "button", "Back to clock"],
    ]);
    buttonNamed("Back to clock", dialog).click();
    assert.deepEqual(openDialogs(), []);
    assert.equal(document.activeElement, opener);
  });

  test("About shows the safety texts and seven closed topics", async () => {
    await mount();
    buttonNamed("About & safety").click();
    const [dialog] = openDialogs();
    assert.equal(dialog?.querySelector(".dialog-head h2")?.textContent, "About your clock");
    assert.deepEqual(content(dialog!), [
      ["p", "muted", "A daily schedule and optional tracker for adults. Change or stop anytime."],
      ["h3", "", "Fasting safety"],
      [
        "p",
        "muted",
        "Fasting is not suitable for everyone. Ask a healthcare professional before changing your eating pattern, especially if you have a medical condition or take medication. This app is not intended for children, pregnancy or breastfeeding, or anyone with a current or past eating disorder. Stop fasting if you feel unwell.",
      ],
      [
        "p",
        "muted",
        "This app does not give medical advice or assess your health. Do not rely on reminders for medication or critical care.",
      ],
      ...about.map(([summary, text]) => ["details", "", summary + text]),
      ["button", "button", "Back to clock"],
    ]);
    const topics = [...dialog!.querySelectorAll("details")];
    assert.deepEqual(
      topics.map((details) => [details.open, details.querySelector("summary")?.textContent, details.querySelector("p.muted")?.textContent]),
      about.map(([summary, text]) => [false, summary, text]),
    );
    buttonNamed("Back to clock", dialog).click();
    assert.deepEqual(openDialogs(), []);
  });
});
