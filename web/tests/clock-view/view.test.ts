import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";

import { clockView, formatClockTime, soundUnavailableMessage, wallViewMessage } from "../../src/clock-view";
import type { SavingState } from "../../src/clock";
import type { Preferences, Schedule } from "../../src/device-time";
import { at, preferences, schedule } from "../device-time/fixtures";
import { fakeClock, settle, type FakeClock } from "./fake-context";

const berlin = "Europe/Berlin";
const t = (time: string): string => formatClockTime(time, "24-hour");

function prefs(scheduleValue: Schedule | null, changes: Partial<Preferences> = {}): Preferences {
  return preferences({ schedule: scheduleValue, ...changes });
}

let shownUpdate: (instant?: number) => void = () => undefined;

function build(fake: FakeClock): HTMLElement {
  const view = clockView(fake.context);
  shownUpdate = view.update;
  document.body.append(view.element);
  return view.element;
}

function text(view: HTMLElement, selector: string): string | null {
  return view.querySelector(selector)?.textContent ?? null;
}

function button(view: HTMLElement, label: string): HTMLButtonElement | undefined {
  return [...view.querySelectorAll("button")].find((candidate) => candidate.textContent === label);
}

beforeEach(() => {
  document.body.replaceChildren();
  document.body.className = "";
});

describe("the texts of the four states", () => {
  const example = ["Example only", "24 hours", "A daily window, your way", "Start with your own times", "What fits your day?"];
  const paused = ["Schedule paused", "Your time", "Resume whenever you choose", "Your window is saved", "Reminders paused"];
  const conflict = ["Check your schedule", "\u2014", "No countdown or reminders", "Time or clock-change conflict", "Edit your window"];
  const day = schedule("09:00", "19:00");

  // schedule, zone, now, [phase, countdown, countdown line, next-change label, next time]
  const cases: Array<[string, Schedule | null, string, string, string[]]> = [
    ["no schedule", null, berlin, "2026-06-01T08:00:00+02:00", example],
    ["no schedule and no usable zone", null, "", "2026-06-01T08:00:00+02:00", example],
    ["fasting before the window", day, berlin, "2026-06-01T08:00:00+02:00",
      ["Scheduled fasting window", "1h", `Eating starts at ${t("09:00")}`, "Eating window starts", t("09:00")]],
    ["fasting after the window, eating again tomorrow", day, berlin, "2026-06-01T20:00:00+02:00",
      ["Scheduled fasting window", "13h", `Eating starts at ${t("09:00")} tomorrow`, "Eating window starts", `${t("09:00")} tomorrow`]],
    ["eating with 30 seconds left", day, berlin, "2026-06-01T18:59:30+02:00",
      ["Scheduled eating window", "1m", `Fasting starts at ${t("19:00")}`, "Fasting window starts", t("19:00")]],
    ["eating with 61 seconds left", day, berlin, "2026-06-01T18:58:59+02:00",
      ["Scheduled eating window", "2m", `Fasting starts at ${t("19:00")}`, "Fasting window starts", t("19:00")]],
    ["eating over midnight, ending tomorrow", schedule("22:00", "06:00"), "Asia/Tokyo", "2026-02-01T23:30:00+09:00",
      ["Scheduled eating window", "6h 30m", `Fasting starts at ${t("06:00")} tomorrow`, "Fasting window starts", `${t("06:00")} tomorrow`]],
    ["paused", schedule("09:00", "19:00", false), berlin, "2026-06-01T12:00:00+02:00", paused],
    // Berlin skips 02:00 to 03:00 on 29 March: the window of 02:30 to 03:00 collapses.
    ["a collapsed window", schedule("02:30", "03:00"), berlin, "2026-03-29T12:00:00+02:00", conflict],
    ["a zone the platform does not know", day, "Not/A_Zone", "2026-06-01T12:00:00+02:00", conflict],
  ];

  for (const [what, scheduleValue, zone, now, expected] of cases) {
    test(what, () => {
      const view = build(fakeClock(prefs(scheduleValue), at(now), zone));
      assert.deepEqual(
        [".phase-label", ".countdown", ".countdown-sub", ".next-change .muted", ".next-time"].map((selector) => text(view, selector)),
        expected,
      );
      // The dial is drawn in every state, from the stored times or the example's.
      assert.equal(view.querySelectorAll(".dial-graphic > svg.dial").length, 1);
    });
  }

  test("show the current time in the device's zone", () => {
    const view = build(fakeClock(prefs(null), at("2026-06-01T08:05:00+02:00"), "Asia/Tokyo"));
    assert.equal(text(view, ".current-time"), `Now ${t("15:05")}`);
  });

  test("name the zone with spaces for its underscores", () => {
    const view = build(fakeClock(prefs(null), at("2026-06-01T08:00:00+02:00"), "America/New_York"));
    assert.equal(text(view, ".zone-label"), "America/New York \u00b7 follows your device");
  });
});

describe("the schedule card", () => {
  const now = at("2026-06-01T12:00:00+02:00");

  test("describes the example without a stored schedule", () => {
    const view = build(fakeClock(prefs(null), now, berlin));
    assert.equal(view.className, "clock-view is-example");
    assert.equal(text(view, "h1.visually-hidden"), "Nimbrel");
    assert.equal(text(view, ".eyebrow"), "EXAMPLE SCHEDULE");
    assert.equal(text(view, ".example-note"), "Example only. Set your own times to begin.");
    assert.equal(text(view, ".window-times"), `${t("09:00")} \u2014 ${t("19:00")}`);
    assert.equal(text(view, ".window-duration"), "10h eating \u00b7 14h fasting");
    const actions = [...view.querySelectorAll(".clock-actions button")].map((action) => action.textContent);
    assert.deepEqual(actions, ["Set my window"]);
    assert.equal(view.querySelector(".reminder-hint"), null);
  });

  // The page's security policy refuses style attributes; the stylesheet does all the sizing.
  test("carries no inline styles", () => {
    const view = build(fakeClock(prefs(schedule("20:00", "08:00")), now, berlin));
    assert.deepEqual([...view.querySelectorAll("[style]")].map((element) => element.tagName), []);
  });

  test("describes a stored window over midnight", () => {
    const view = build(fakeClock(prefs(schedule("20:00", "08:00")), now, berlin));
    assert.equal(view.className, "clock-view");
    assert.equal(text(view, ".eyebrow"), "YOUR DAILY WINDOW");
    assert.equal(view.querySelector(".example-note"), null);
    assert.ok([...view.querySelectorAll(".schedule-card p")].some((line) => line.textContent === "Ends the next day"));
    assert.equal(text(view, ".window-duration"), "12h eating \u00b7 12h fasting");
    assert.equal(text(view, ".reminder-hint"), "For sounds, keep the clock open. Turn on background alerts in Settings.");
  });

  test("edits the window through the frame", () => {
    const fake = fakeClock(prefs(schedule("09:00", "19:00")), now, berlin);
    const view = build(fake);
    const edit = button(view, "Edit window");
    assert.equal(edit?.dataset.action, "edit");
    edit?.click();
    assert.deepEqual(fake.calls, ["editSchedule"]);
  });

  const pauses: Array<[string, boolean, string, boolean]> = [
    ["pauses a running schedule", true, "Pause schedule", false],
    ["resumes a paused schedule", false, "Resume schedule", true],
  ];
  for (const [what, enabled, label, after] of pauses) {
    test(what, async () => {
      const fake = fakeClock(prefs(schedule("09:00", "19:00", enabled)), now, berlin);
      button(build(fake), label)?.click();
      await settle();
      assert.deepEqual(fake.calls, ["resetReminders"]);
      assert.equal(fake.edits.length, 1);
      assert.equal(fake.preferences.schedule?.enabled, after);
    });
  }
});

describe("the clock-change note", () => {
  // Berlin moves from 02:00 to 03:00 on 29 March: 01:00 to 05:00 lasts three hours that day.
  const window = schedule("01:00", "05:00");
  const note = (view: HTMLElement): HTMLElement | undefined =>
    [...view.querySelectorAll<HTMLElement>(".schedule-card p")].find((line) => line.textContent?.startsWith("Clock change"));

  test("shows on a shortened day while the dial keeps the usual hours", () => {
    const shortDay = build(fakeClock(prefs(window), at("2026-03-29T04:00:00+02:00"), berlin));
    const ordinaryDay = build(fakeClock(prefs(window), at("2026-03-30T04:00:00+02:00"), berlin));
    assert.equal(note(shortDay)?.hidden, false);
    assert.equal(
      note(shortDay)?.textContent,
      "Clock change today: the dial shows your usual hours; the countdown uses elapsed time.",
    );
    assert.equal(note(ordinaryDay)?.hidden, true);
    const band = (view: HTMLElement): string | null | undefined => view.querySelector(".dial-eating")?.getAttribute("d");
    assert.equal(band(shortDay), band(ordinaryDay));
  });
});

describe("the per-second update", () => {
  test("draws the dial again only for a new format or window", () => {
    const fake = fakeClock(prefs(schedule("09:00", "19:00")), at("2026-06-01T12:00:05+02:00"), berlin);
    const view = build(fake);
    const dial = (): Element | null => view.querySelector("svg.dial");
    const first = dial();
    fake.now += 60_000;
    shownUpdate();
    assert.equal(dial(), first, "next minute");
    fake.preferences = { ...fake.preferences, display: { ...fake.preferences.display, timeFormat: "12-hour" } };
    shownUpdate();
    const second = dial();
    assert.notEqual(second, first, "new format");
    fake.preferences = { ...fake.preferences, schedule: schedule("10:00", "18:00") };
    shownUpdate();
    assert.notEqual(dial(), second, "new window");
  });

  // Every write to the page costs a layout and a repaint, so a second that changes no text
  // must write nothing at all.
  const quietSeconds: Array<[string, Schedule | null, string]> = [
    ["running", schedule("09:00", "19:00"), "2026-06-01T12:00:05+02:00"],
    ["on a clock-change day", schedule("01:00", "05:00"), "2026-03-29T04:00:05+02:00"],
    ["paused", schedule("09:00", "19:00", false), "2026-06-01T12:00:05+02:00"],
    ["without a schedule", null, "2026-06-01T12:00:05+02:00"],
  ];
  for (const [what, scheduleValue, now] of quietSeconds) {
    test(`changes nothing in the page when no text changed: ${what}`, () => {
      const fake = fakeClock(prefs(scheduleValue), at(now), berlin);
      fake.audioReady = true;
      const view = build(fake);
      const observer = new window.MutationObserver(() => undefined);
      observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
      fake.now += 1000;
      shownUpdate();
      const records = observer.takeRecords();
      observer.disconnect();
      assert.deepEqual(records.map((record) => `${record.type} ${(record.target as Element).className ?? ""}`), []);
      assert.equal(view.isConnected, true);
    });
  }

  // The minute turns at 18:59:00: the countdown, the current time and the marker change, nothing
  // else is written.
  test("a new minute writes exactly what changed", () => {
    const fake = fakeClock(prefs(schedule("09:00", "19:00")), at("2026-06-01T18:58:59+02:00"), berlin);
    fake.audioReady = true;
    const view = build(fake);
    assert.equal(text(view, ".countdown"), "2m");
    assert.equal(text(view, ".current-time"), `Now ${t("18:58")}`);
    const observer = new window.MutationObserver(() => undefined);
    observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    fake.now += 1000;
    shownUpdate();
    const records = observer.takeRecords();
    observer.disconnect();
    const target = (node: Node): string => {
      const element = node instanceof window.Element ? node : node.parentElement;
      return element?.getAttribute("class") ?? "";
    };
    const written = records.map((record) => `${record.type} ${target(record.target)} ${record.attributeName ?? ""}`.trim());
    assert.deepEqual(new Set(written), new Set(["childList countdown", "childList current-time", "attributes dial-marker cx", "attributes dial-marker cy"]));
    assert.equal(text(view, ".countdown"), "1m");
    assert.equal(text(view, ".current-time"), `Now ${t("18:59")}`);
  });

  // A second that changes none of the texts' inputs skips the view's work; each input must
  // still reach the page at the next second.
  const inputChanges: Array<[string, (fake: FakeClock) => void, string, string]> = [
    ["the audio becomes ready", (fake) => (fake.audioReady = true), ".utility-label", "Sound on while open"],
    ["the device moves to another zone", (fake) => (fake.zone = "Europe/Lisbon"), ".current-time", `Now ${t("11:00")}`],
    [
      "a new time format",
      (fake) => (fake.preferences = { ...fake.preferences, display: { ...fake.preferences.display, timeFormat: "12-hour" } }),
      ".current-time",
      `Now ${formatClockTime("12:00", "12-hour")}`,
    ],
    [
      "a new window",
      (fake) => (fake.preferences = { ...fake.preferences, schedule: schedule("09:00", "12:30") }),
      ".countdown",
      "30m",
    ],
  ];
  for (const [what, change, selector, expected] of inputChanges) {
    test(`shows a change within the minute: ${what}`, () => {
      const fake = fakeClock(prefs(schedule("09:00", "19:00"), { sound: { ...prefs(null).sound, enabled: true } }), at("2026-06-01T12:00:05+02:00"), berlin);
      const view = build(fake);
      fake.now += 1000;
      shownUpdate();
      change(fake);
      fake.now += 1000;
      shownUpdate();
      assert.equal(text(view, selector), expected);
    });
  }

  test("the frame's instant wins over the page's clock", () => {
    const fake = fakeClock(prefs(schedule("09:00", "19:00")), at("2026-06-01T18:58:59+02:00"), berlin);
    const view = build(fake);
    shownUpdate(at("2026-06-01T18:59:30+02:00"));
    assert.equal(text(view, ".current-time"), `Now ${t("18:59")}`);
  });
});

describe("sound", () => {
  const now = at("2026-06-01T23:00:00+02:00");
  const withSound = (enabled: boolean, quietHours: { start: string; end: string } | null = null): Preferences =>
    prefs(schedule("09:00", "19:00"), {
      sound: { enabled, volume: 0.5, eatingStartTone: "soft-bell", fastingStartTone: "gentle-fall", quietHours },
    });

  // sound on, audio ready, quiet hours, label, button, "Turn sound off" offered
  const cases: Array<[string, boolean, boolean, { start: string; end: string } | null, string, string, boolean]> = [
    ["off", false, false, null, "Sound off", "Enable sound", false],
    ["on but the audio not ready", true, false, null, "Enable sound to resume", "Enable sound", true],
    ["on and ready", true, true, null, "Sound on while open", "Mute", false],
    ["on and ready in quiet hours", true, true, { start: "22:00", end: "07:00" }, `Quiet until ${t("07:00")}`, "Mute", false],
    ["on and ready outside quiet hours", true, true, { start: "06:00", end: "07:00" }, "Sound on while open", "Mute", false],
  ];
  for (const [what, enabled, ready, quiet, label, buttonLabel, turnOff] of cases) {
    test(what, () => {
      const fake = fakeClock(withSound(enabled, quiet), now, berlin);
      fake.audioReady = ready;
      const item = build(fake).querySelector(".utility-item");
      assert.equal(item?.querySelector(".utility-label")?.textContent, label);
      const buttons = [...(item?.querySelectorAll("button") ?? [])].map((control) => control.textContent);
      assert.deepEqual(buttons, turnOff ? [buttonLabel, "Turn sound off"] : [buttonLabel]);
    });
  }

  test("enables the audio, previews the eating-start tone softly, then saves sound on", async () => {
    const fake = fakeClock(withSound(false), now, berlin);
    button(build(fake), "Enable sound")?.click();
    await settle();
    assert.deepEqual(fake.calls, ["enable", "preview soft-bell 0.2"]);
    assert.equal(fake.preferences.sound.enabled, true);
  });

  test("says so and changes nothing when the audio cannot start", async () => {
    const fake = fakeClock(withSound(false), now, berlin);
    fake.enableOutcome = { ok: false, reason: "denied" };
    button(build(fake), "Enable sound")?.click();
    await settle();
    assert.deepEqual(fake.messages, [soundUnavailableMessage]);
    assert.deepEqual(fake.edits, []);
  });

  test("mutes: stops the audio and saves sound off", async () => {
    const fake = fakeClock(withSound(true), now, berlin);
    fake.audioReady = true;
    button(build(fake), "Mute")?.click();
    await settle();
    assert.deepEqual(fake.calls, ["stop"]);
    assert.equal(fake.preferences.sound.enabled, false);
  });

  test("turns sound off when the audio is not ready", async () => {
    const fake = fakeClock(withSound(true), now, berlin);
    button(build(fake), "Turn sound off")?.click();
    await settle();
    assert.deepEqual(fake.calls, ["stop"]);
    assert.equal(fake.preferences.sound.enabled, false);
  });
});

describe("saving", () => {
  const cases: Array<[SavingState, string, boolean]> = [
    ["saved", "\u2713 Saved on this device", false],
    ["saving", "Saving\u2026", false],
    ["failed", "Could not save", true],
    ["protected", "Saving unavailable", true],
    ["session-only", "Settings save automatically", false],
  ];
  for (const [state, label, review] of cases) {
    test(state, () => {
      const fake = fakeClock(prefs(null), at("2026-06-01T12:00:00+02:00"), berlin);
      fake.saving = state;
      const item = build(fake).querySelectorAll(".utility-item")[1];
      assert.equal(item?.querySelector(".utility-label")?.textContent, label);
      const reviewButton = item?.querySelector("button");
      assert.equal(reviewButton?.textContent ?? null, review ? "Review saving" : null);
      reviewButton?.click();
      assert.deepEqual(fake.views, review ? ["settings"] : []);
    });
  }
});

describe("the wall view", () => {
  const now = at("2026-06-01T12:00:00+02:00");

  test("turns on even when the window refuses full screen, and says how to leave", async () => {
    const fake = fakeClock(prefs(null), now, berlin);
    fake.fullScreenFails = true;
    button(build(fake), "\u26f6 Full-screen clock")?.click();
    await settle();
    assert.ok(document.body.classList.contains("wall-view"));
    assert.deepEqual(fake.messages, [wallViewMessage]);
  });

  test("is left through its exit button", () => {
    const fake = fakeClock(prefs(null), now, berlin);
    document.body.classList.add("wall-view");
    button(build(fake), "Exit clock view")?.click();
    assert.ok(!document.body.classList.contains("wall-view"));
    assert.deepEqual(fake.calls, ["exitFullScreen"]);
  });

  test("dim button says what a click will do, also after a redraw", () => {
    const fake = fakeClock(prefs(null), now, berlin);
    const dim = (view: HTMLElement): HTMLButtonElement | null => view.querySelector("button.dim-wall");
    const first = build(fake);
    assert.equal(dim(first)?.textContent, "Dim clock");
    dim(first)?.click();
    assert.ok(document.body.classList.contains("clock-dim"));
    assert.equal(dim(first)?.textContent, "Restore brightness");

    // A re-render while dimmed: the fresh button must offer to undo the dimming.
    first.remove();
    const second = build(fake);
    assert.equal(dim(second)?.textContent, "Restore brightness");
    dim(second)?.click();
    assert.ok(!document.body.classList.contains("clock-dim"));
    assert.equal(dim(second)?.textContent, "Dim clock");
  });
});
