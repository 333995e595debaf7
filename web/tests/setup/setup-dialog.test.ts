import assert from "node:assert/strict";
import { afterEach, describe, test } from "node:test";

import type { Schedule } from "../../src/device-time";
import { openSetupDialog } from "../../src/setup";

afterEach(() => {
  document.body.replaceChildren();
});

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function schedule(eatingStart: string, eatingEnd: string, enabled = true): Schedule {
  return { schemaVersion: 1, eatingStart, eatingEnd, timeZonePolicy: "follow-device", enabled };
}

// Opens the dialog and answers handles on its parts.
function open(current: Schedule | null = null, apply: (schedule: Schedule) => Promise<void> = async () => undefined) {
  const applied: Schedule[] = [];
  const opened: string[] = [];
  let safety = 0;
  openSetupDialog(
    current,
    async (value) => {
      applied.push(value);
      await apply(value);
    },
    () => {
      safety += 1;
    },
    async (key) => {
      opened.push(key);
      return null;
    },
  );
  const dialog = document.querySelector<HTMLDialogElement>("dialog.setup-dialog");
  assert.ok(dialog);
  const q = <E extends Element = HTMLElement>(selector: string): E => {
    const element = dialog.querySelector<E>(selector);
    assert.ok(element, selector);
    return element;
  };
  const inputs = dialog.querySelectorAll<HTMLInputElement>(".time-fields input");
  const start = inputs[0]!;
  const end = inputs[1]!;
  const presetIds = () => [...dialog.querySelectorAll(".preset-grid .preset")].map((b) => b.querySelector("span")?.textContent);
  const preset = (id: string) => {
    const button = [...dialog.querySelectorAll<HTMLButtonElement>(".preset")].find(
      (b) => b.querySelector("span")?.textContent === id,
    );
    assert.ok(button, id);
    return button;
  };
  const pressed = () =>
    [...dialog.querySelectorAll(".preset-grid .preset")]
      .filter((b) => b.getAttribute("aria-pressed") === "true")
      .map((b) => b.querySelector("span")?.textContent);
  const type = (input: HTMLInputElement, value: string) => {
    input.value = value;
    input.dispatchEvent(new Event("input", { bubbles: true }));
  };
  const goal = (label: string) => {
    const field = [...dialog.querySelectorAll(".goal-fields label")].find((l) => l.textContent === label);
    const box = field?.querySelector<HTMLInputElement>("input[type=checkbox]");
    assert.ok(box, label);
    return box;
  };
  const tick = (label: string) => {
    const box = goal(label);
    box.checked = !box.checked;
    box.dispatchEvent(new Event("change", { bubbles: true }));
  };
  const submit = () => q<HTMLFormElement>("form").dispatchEvent(new Event("submit", { cancelable: true, bubbles: true }));
  return {
    dialog,
    q,
    start,
    end,
    presetIds,
    preset,
    pressed,
    type,
    tick,
    goal,
    submit,
    applied,
    opened,
    safety: () => safety,
    preview: () => q(".schedule-preview").textContent,
    shortcut: () => q(".research-shortcut"),
  };
}

describe("building", () => {
  test("a new schedule: presets by research coverage, empty times, research hidden", () => {
    const d = open();
    assert.equal(d.dialog.open, true);
    assert.equal(d.q("h2").textContent, "Set your daily window");
    assert.equal(d.q(":scope > p.muted").textContent, "Choose your eating hours. Change or pause anytime.");
    const form = d.q<HTMLFormElement>("form");
    assert.equal(form.noValidate, true);
    assert.equal(form.firstElementChild?.className, "presets");
    assert.equal(d.q(".presets > legend").textContent, "Eating window length");
    assert.deepEqual(d.presetIds(), ["16:8", "14:10", "18:6", "20:4"]);
    assert.deepEqual(
      [...d.dialog.querySelectorAll(".preset-grid .preset")].map((b) => [
        b.querySelector("strong")?.textContent,
        b.querySelector(".preset-evidence")?.textContent,
      ]),
      [
        ["8 hours", "6 cited publications"],
        ["10 hours", "3 cited publications"],
        ["6 hours", "2 cited publications"],
        ["4 hours", "1 cited publication"],
      ],
    );
    assert.equal(d.q('.presets > p[role="status"]').textContent, "Ordered by research coverage, not health benefits.");
    assert.equal(d.q(".goal-filter > summary").textContent, "Filter by goals (optional)");
    assert.deepEqual(
      [...d.dialog.querySelectorAll(".goal-fields label")].map((l) => l.textContent),
      [
        "Lose weight",
        "Improve blood sugar",
        "Improve insulin response",
        "Lower blood pressure",
        "Reduce visceral fat",
        "Improve cholesterol",
        "Increase growth hormone (HGH)",
      ],
    );
    assert.equal(d.start.value, "");
    assert.equal(d.end.value, "");
    assert.equal(d.start.required, true);
    assert.equal(d.end.getAttribute("aria-describedby"), "schedule-error");
    assert.equal(d.preview(), "Choose a duration and start time, or enter both times.");
    assert.equal(d.shortcut().hidden, true);
    assert.equal(d.q(".research-panel:not(.research-context)").hidden, true);
    assert.equal(d.q('button[type="submit"]').textContent, "Use this schedule");
    assert.equal(d.q('button[type="submit"]').className, "button primary");
  });

  test("the research panel and its shortcut are tied by id; the shortcut sits in the head", () => {
    const d = open();
    const titleId = d.q("h2").id;
    const panel = d.q(".research-panel:not(.research-context)");
    assert.equal(panel.id, `${titleId}-research`);
    const shortcut = d.shortcut();
    assert.equal(shortcut.parentElement?.className, "dialog-head");
    assert.equal(shortcut.previousElementSibling?.className, "icon-button");
    assert.equal(shortcut.querySelector("button")?.getAttribute("aria-controls"), panel.id);
    assert.equal(shortcut.querySelector("button")?.textContent, "View research \u2193");
  });

  test("editing: the current times, the matching preset pressed and the preview shown", () => {
    const d = open(schedule("22:00", "06:00", false));
    assert.equal(d.q("h2").textContent, "Edit your window");
    assert.equal(d.start.value, "22:00");
    assert.equal(d.end.value, "06:00");
    assert.equal(d.preview(), "Eat 22:00\u201306:00 next day. 8h eating \u00b7 16h fasting each day.");
    assert.deepEqual(d.pressed(), ["16:8"]);
    assert.equal(d.q('button[type="submit"]').textContent, "Apply changes");
  });
});

describe("presets and times", () => {
  test("a preset with empty fields starts at 09:00 and fills the end", () => {
    const d = open();
    d.preset("16:8").click();
    assert.equal(d.start.value, "09:00");
    assert.equal(d.end.value, "17:00");
    assert.equal(d.preview(), "Eat 09:00\u201317:00. 8h eating \u00b7 16h fasting each day.");
    assert.deepEqual(d.pressed(), ["16:8"]);
    assert.equal(d.shortcut().hidden, false);
    assert.equal(d.shortcut().querySelector("p")?.textContent, "Research for 8-hour eating");
    assert.equal(d.q(".research-panel:not(.research-context)").hidden, false);
  });

  test("with a preset selected the end follows the start, past midnight too", () => {
    const d = open();
    d.preset("16:8").click();
    d.type(d.start, "20:00");
    assert.equal(d.end.value, "04:00");
    assert.equal(d.preview(), "Eat 20:00\u201304:00 next day. 8h eating \u00b7 16h fasting each day.");
  });

  test("typing an end time drops the preset: the start no longer moves the end", () => {
    const d = open();
    d.preset("18:6").click();
    d.type(d.end, "16:00");
    d.type(d.start, "08:00");
    assert.equal(d.end.value, "16:00");
    assert.deepEqual(d.pressed(), ["16:8"]);
  });

  test("the highlight follows the times entered; a length without preset is custom", () => {
    const d = open();
    d.type(d.start, "22:00");
    d.type(d.end, "08:00");
    assert.deepEqual(d.pressed(), ["14:10"]);
    assert.equal(d.shortcut().querySelector("p")?.textContent, "Research for 10-hour eating");
    d.type(d.start, "10:00");
    d.type(d.end, "19:00");
    assert.deepEqual(d.pressed(), []);
    assert.equal(d.shortcut().querySelector("p")?.textContent, "Research for your custom window");
    assert.match(d.q(".research-panel:not(.research-context) .research-intro").textContent ?? "", /^Custom window — /);
  });

  test("equal times are refused in the preview and on submit, focusing the end", () => {
    const d = open();
    d.type(d.start, "09:00");
    d.type(d.end, "09:00");
    assert.equal(d.preview(), "Start and end times must be different.");
    d.submit();
    assert.equal(d.q("#schedule-error").textContent, "Start and end times must be different.");
    assert.equal(d.end.getAttribute("aria-invalid"), "true");
    assert.equal(document.activeElement, d.end);
    assert.deepEqual(d.applied, []);
    assert.equal(d.dialog.isConnected, true);
    d.type(d.end, "17:00");
    assert.equal(d.q("#schedule-error").textContent, "");
    assert.equal(d.end.hasAttribute("aria-invalid"), false);
  });

  test("submitting empty fields asks for both times and focuses the start", () => {
    const d = open();
    d.submit();
    assert.equal(d.q("#schedule-error").textContent, "Enter both a start and an end time.");
    assert.equal(d.start.getAttribute("aria-invalid"), "true");
    assert.equal(document.activeElement, d.start);
    d.type(d.start, "09:00");
    d.submit();
    assert.equal(d.end.getAttribute("aria-invalid"), "true");
    assert.equal(document.activeElement, d.end);
  });
});

describe("goal filter", () => {
  test("growth hormone with an 18:6 window keeps only 16:8 and says the window has no match", () => {
    const d = open(schedule("12:00", "18:00"));
    d.tick("Increase growth hormone (HGH)");
    assert.deepEqual(d.presetIds(), ["16:8"]);
    assert.equal(d.preset("16:8").querySelector(".preset-evidence")?.textContent, "1/1 topics studied \u00b7 6 cited publications");
    assert.equal(d.q(".goal-filter > summary").textContent, "Filter by goals (1 selected)");
    assert.equal(
      d.q('.presets > p[role="status"]').textContent,
      "1 window with research on your goals. Select one to read the findings.",
    );
    const noMatch = [...d.dialog.querySelectorAll<HTMLElement>(".presets > p")].find((p) =>
      p.textContent?.startsWith("No match for your selected window."),
    );
    assert.equal(noMatch?.hidden, false);
    const clear = [...d.dialog.querySelectorAll<HTMLButtonElement>(".presets > button")].find((b) => b.textContent === "Clear filters");
    assert.equal(clear?.hidden, false);

    clear?.click();
    assert.deepEqual(d.presetIds(), ["16:8", "14:10", "18:6", "20:4"]);
    assert.equal(d.goal("Increase growth hormone (HGH)").checked, false);
    assert.equal(noMatch?.hidden, true);
    assert.equal(clear?.hidden, true);
    assert.equal(document.activeElement, d.q(".goal-filter > summary"));
  });

  test("several goals order by topics studied and count them per preset", () => {
    const d = open();
    d.tick("Reduce visceral fat");
    d.tick("Lose weight");
    assert.deepEqual(d.presetIds(), ["16:8", "18:6", "20:4", "14:10"]);
    assert.equal(d.preset("14:10").querySelector(".preset-evidence")?.textContent, "1/2 topics studied \u00b7 3 cited publications");
    assert.equal(
      d.q('.presets > p[role="status"]').textContent,
      "4 windows with research on your goals. Select one to read the findings.",
    );
    d.preset("20:4").click();
    const panel = d.q(".research-panel:not(.research-context)");
    assert.ok([...panel.querySelectorAll("p.small")].some((p) => p.textContent === "Findings for your topics. A match does not guarantee a benefit."));
  });
});

describe("closing", () => {
  test("a valid submission applies the schedule with the current flag, then closes", async () => {
    let release: () => void = () => undefined;
    const d = open(schedule("09:00", "17:00", false), () => new Promise<void>((resolve) => (release = resolve)));
    d.preset("18:6").click();
    d.submit();
    assert.deepEqual(d.applied, [schedule("09:00", "15:00", false)]);
    assert.equal(d.q<HTMLButtonElement>('button[type="submit"]').disabled, true);
    assert.equal(d.dialog.isConnected, true);
    release();
    await settle();
    assert.equal(d.dialog.isConnected, false);
  });

  test("a new schedule is applied enabled", async () => {
    const d = open();
    d.preset("14:10").click();
    d.submit();
    await settle();
    assert.deepEqual(d.applied, [schedule("09:00", "19:00", true)]);
  });

  test("Cancel closes without applying; Fasting safety and citations reach their callbacks", () => {
    const d = open();
    const safety = [...d.dialog.querySelectorAll<HTMLButtonElement>("button")].find((b) => b.textContent === "Fasting safety");
    safety?.click();
    assert.equal(d.safety(), 1);
    d.preset("20:4").click();
    d.q<HTMLAnchorElement>(".research-panel:not(.research-context) a.research-link").click();
    assert.deepEqual(d.opened, ["cienfuegos2020"]);
    const cancel = [...d.dialog.querySelectorAll<HTMLButtonElement>(".actions button")].find((b) => b.textContent === "Cancel");
    cancel?.click();
    assert.equal(d.dialog.isConnected, false);
    assert.deepEqual(d.applied, []);
  });

  test("View research focuses the research heading", () => {
    const d = open();
    d.preset("16:8").click();
    d.shortcut().querySelector("button")?.click();
    assert.equal(document.activeElement?.textContent, "What research found");
  });
});
