import assert from "node:assert/strict";
import { afterEach, describe, test } from "node:test";

import { change, mountSettings, now, preferencesWith, settle } from "./fixtures";

afterEach(() => {
  document.body.replaceChildren();
});

const texts = (elements: Iterable<Element>) => [...elements].map((element) => element.textContent);

test("the view: a heading, the autosave note and four sections with fixed control ids", async () => {
  const m = await mountSettings();
  const view = m.find(".settings-view");
  assert.equal(view.querySelector(":scope > h1")?.textContent, "Settings");
  assert.equal(view.querySelector(":scope > p.muted")?.textContent, "Changes save automatically.");
  const sections = view.querySelectorAll(":scope > section.settings-section");
  assert.deepEqual(
    [...sections].map((section) => [section.querySelector("h2")?.textContent, section.querySelector(":scope > p.muted")?.textContent]),
    [
      ["Display", "Uses your device\u2019s time zone."],
      ["Reminders", "Alerts when your eating window opens, has one hour left, and closes."],
      ["Your data", "Stored on this device. No account or cloud sync."],
      ["Desktop", "Choose what happens when you close the window or sign in."],
    ],
  );
  for (const id of ["theme", "format", "volume", "eatingStartTone", "fastingStartTone", "background", "notifications", "autostart"]) {
    assert.equal(document.querySelectorAll(`#${id}`).length, 1, id);
  }
  // Everything closed at first: the frame restores open sections by position.
  assert.equal(view.querySelectorAll("details[open]").length, 0);
});

describe("display", () => {
  test("theme and time format show the stored values and store a change at once", async () => {
    const m = await mountSettings();
    const theme = m.find<HTMLSelectElement>("#theme");
    assert.deepEqual(
      [...theme.options].map((o) => [o.value, o.textContent]),
      [
        ["system", "Match device"],
        ["light", "Light"],
        ["dark", "Dark"],
      ],
    );
    assert.equal(theme.value, "system");
    assert.equal(m.find<HTMLSelectElement>("#format").value, "12-hour");
    change(theme, "dark");
    await settle();
    assert.equal(m.backend.data?.preferences.display.theme, "dark");
    assert.equal(m.find<HTMLSelectElement>("#theme").value, "dark");
    change(m.find<HTMLSelectElement>("#format"), "24-hour");
    await settle();
    assert.equal(m.backend.data?.preferences.display.timeFormat, "24-hour");
    assert.equal(m.find<HTMLSelectElement>("#format").value, "24-hour");
  });

  test("Full-screen clock asks the frame for the wall view", async () => {
    const m = await mountSettings();
    let raised = 0;
    const listener = () => (raised += 1);
    window.addEventListener("enter-clock-view", listener);
    m.button("Full-screen clock").click();
    window.removeEventListener("enter-clock-view", listener);
    assert.equal(raised, 1);
  });
});

describe("sound", () => {
  test("enabling plays a quiet sample and stores sound on; muting stops and stores it off", async () => {
    const m = await mountSettings(preferencesWith((p) => (p.sound.volume = 0.5)));
    assert.equal(m.find(".settings-actions").querySelector("button")?.textContent, "Enable sound");
    m.button("Enable sound").click();
    await settle();
    assert.deepEqual(m.audio.calls, ["enable", "preview gentle-rise 0.2"]);
    assert.equal(m.backend.data?.preferences.sound.enabled, true);
    m.button("Mute sound").click();
    await settle();
    assert.equal(m.audio.calls.at(-1), "stop");
    assert.equal(m.backend.data?.preferences.sound.enabled, false);
  });

  test("audio that cannot start shows the message and stores nothing", async () => {
    const m = await mountSettings();
    m.audio.enableAnswer = "denied";
    m.button("Enable sound").click();
    await settle();
    assert.deepEqual(m.messages, ["Cannot play sound. Check your device\u2019s audio settings."]);
    assert.equal(m.backend.commits.length, 0);
  });

  test("sound on but audio not ready offers both enabling and turning it off", async () => {
    const m = await mountSettings(preferencesWith((p) => (p.sound.enabled = true)));
    assert.deepEqual(texts(m.find(".settings-actions").querySelectorAll("button")), ["Enable sound", "Turn sound off", "Preview reminder"]);
    assert.equal(m.button("Turn sound off").className, "text-button");
    m.button("Turn sound off").click();
    await settle();
    assert.deepEqual(m.audio.calls, ["stop"]);
    assert.equal(m.backend.data?.preferences.sound.enabled, false);
  });

  test("Preview reminder shows the notice; it chimes only with sound on", async () => {
    const details: unknown[] = [];
    const listener = (event: Event) => details.push((event as CustomEvent).detail);
    window.addEventListener("clock-reminder", listener);
    try {
      const off = await mountSettings();
      off.button("Preview reminder").click();
      await settle();
      assert.deepEqual(details, [{ id: "preview", occurrenceId: "preview", kind: "eating-ending", atMs: now }]);
      assert.deepEqual(off.audio.calls, []);
      document.body.replaceChildren();

      const on = await mountSettings(preferencesWith((p) => {
        p.sound.enabled = true;
        p.sound.volume = 0.35;
      }));
      on.button("Preview reminder").click();
      await settle();
      assert.equal(details.length, 2);
      assert.deepEqual(on.audio.calls, ["enable", "preview soft-bell 0.35"]);
    } finally {
      window.removeEventListener("clock-reminder", listener);
    }
  });
});

describe("sound and quiet hours", () => {
  test("the volume slider spans 0 to 0.6 and stores a change on release", async () => {
    const m = await mountSettings();
    const volume = m.find<HTMLInputElement>("#volume");
    assert.equal(volume.type, "range");
    assert.deepEqual([volume.min, volume.max, volume.step, volume.value], ["0", "0.6", "0.05", "0.2"]);
    assert.equal(volume.closest("label")?.querySelector("small")?.textContent, "Your system volume also affects loudness.");
    change(volume, "0.45");
    await settle();
    assert.equal(m.backend.data?.preferences.sound.volume, 0.45);
  });

  test("a stored volume above the range shows the slider at its end and stays stored", async () => {
    const m = await mountSettings(preferencesWith((p) => (p.sound.volume = 0.8)));
    assert.equal(m.find<HTMLInputElement>("#volume").value, "0.6");
    change(m.find<HTMLSelectElement>("#theme"), "light");
    await settle();
    assert.equal(m.backend.data?.preferences.sound.volume, 0.8);
  });

  test("tones: a change is stored; the preview plays the chosen tone or says it cannot", async () => {
    const m = await mountSettings(preferencesWith((p) => (p.sound.volume = 0.3)));
    assert.deepEqual(texts(document.querySelectorAll(".tone-row button")), ["Preview eating starts", "Preview fasting starts"]);
    const fasting = m.find<HTMLSelectElement>("#fastingStartTone");
    assert.deepEqual(
      [...fasting.options].map((o) => [o.value, o.textContent]),
      [
        ["gentle-rise", "Gentle rise"],
        ["gentle-fall", "Gentle fall"],
        ["soft-bell", "Soft bell"],
      ],
    );
    assert.equal(fasting.value, "gentle-fall");
    fasting.value = "soft-bell";
    m.button("Preview fasting starts").click();
    await settle();
    assert.deepEqual(m.audio.calls, ["enable", "preview soft-bell 0.3"]);
    change(m.find<HTMLSelectElement>("#eatingStartTone"), "gentle-fall");
    await settle();
    assert.equal(m.backend.data?.preferences.sound.eatingStartTone, "gentle-fall");

    m.audio.enableAnswer = "denied";
    m.audio.ready = false;
    m.button("Preview eating starts").click();
    await settle();
    assert.deepEqual(m.messages, ["Audio preview is unavailable."]);
  });

  test("quiet hours: defaults offered, equal times refused, a valid pair stored, then removable", async () => {
    const m = await mountSettings();
    const inputs = () => document.querySelectorAll<HTMLInputElement>("form .time-fields input");
    assert.deepEqual([...inputs()].map((input) => input.value), ["22:00", "07:00"]);
    assert.deepEqual(texts(document.querySelectorAll("form .time-fields .field-label")), ["Quiet hours start", "Quiet hours end"]);
    assert.equal(document.querySelectorAll("form button").length, 1);
    const submit = () => m.find("form").dispatchEvent(new Event("submit", { cancelable: true }));

    inputs()[1]!.value = "22:00";
    submit();
    await settle();
    assert.equal(m.find('form p.error[role="alert"]').textContent, "Choose different start and end times.");
    assert.equal(m.backend.commits.length, 0);

    inputs()[0]!.value = "21:30";
    inputs()[1]!.value = "06:45";
    submit();
    await settle();
    assert.deepEqual(m.backend.data?.preferences.sound.quietHours, { start: "21:30", end: "06:45" });
    assert.deepEqual([...inputs()].map((input) => input.value), ["21:30", "06:45"]);
    m.button("Remove quiet hours").click();
    await settle();
    assert.equal(m.backend.data?.preferences.sound.quietHours, null);
  });
});
