// The one place where the daily eating window is set: presets ordered by research coverage and
// optionally filtered by goals, two time fields, a live preview and the research for the window
// being chosen. It checks the times and hands a valid schedule to its caller; it stores nothing.
import { nominalDurations, scheduleFromPreset, windowPresets, type PresetId } from "../clock";
import { ClockTime, Schedule } from "../device-time";
import { formatMinutes, makeButton, makeElement, makeField, makeInput, makeParagraph, openDialog } from "../dom";
import {
  evidenceCatalog,
  exerciseAndFoodPanel,
  goalsStudied,
  orderPresets,
  publicationCountText,
  researchPanel,
  windowKeyFor,
  type PublicationOpener,
} from "../research";
import type { ApplySchedule } from "../views";
import { setupTexts } from "./texts";

interface TimeFields {
  start: HTMLInputElement;
  end: HTMLInputElement;
  element: HTMLDivElement;
}

function timeFields(current: Schedule | null): TimeFields {
  const start = makeInput("time", current?.eatingStart ?? "");
  const end = makeInput("time", current?.eatingEnd ?? "");
  for (const input of [start, end]) {
    input.required = true;
    input.setAttribute("aria-describedby", "schedule-error");
  }
  const element = makeElement("div", "time-fields");
  element.append(makeField("Eating starts", start), makeField("Eating ends", end, setupTexts.endHint));
  return { start, end, element };
}

function presetButton(preset: (typeof windowPresets)[number], onSelect: () => void) {
  const button = makeButton("", onSelect, "preset");
  const evidence = makeElement("span", "preset-evidence");
  button.append(makeElement("strong", "", `${preset.eatingMinutes / 60} hours`), makeElement("span", "", preset.id), evidence);
  button.setAttribute("aria-pressed", "false");
  return { button, evidence };
}

function initialPreset(current: Schedule | null): PresetId | null {
  if (current === null) return null;
  const { eatingMinutes } = nominalDurations(current);
  return windowPresets.find((preset) => preset.eatingMinutes === eatingMinutes)?.id ?? null;
}

export function openSetupDialog(
  current: Schedule | null,
  apply: ApplySchedule,
  openSafety: () => void,
  opener: PublicationOpener,
): void {
  const handle = openDialog(current === null ? "Set your daily window" : "Edit your window");
  const { dialog } = handle;
  dialog.classList.add("setup-dialog");
  dialog.append(makeParagraph(setupTexts.intro, "muted"));
  const enabled = current?.enabled ?? true;

  // Dialog-local state: forgotten when the dialog closes.
  const goals = new Set<string>();
  let selectedPreset = initialPreset(current);
  let researchWindow: string | null = null;
  let orderedIds: string[] = [];

  const form = makeElement("form");
  form.noValidate = true;

  // Presets and the goal filter.
  const presets = makeElement("fieldset", "presets");
  presets.append(makeElement("legend", "field-label", "Eating window length"));
  const goalFilter = makeElement("details", "goal-filter");
  const goalSummary = makeElement("summary", "", setupTexts.filterNone);
  const goalFields = makeElement("fieldset", "goal-fields");
  goalFields.append(makeElement("legend", "small", "Topics to explore"));
  const goalBoxes: HTMLInputElement[] = [];
  for (const [id, goal] of Object.entries(evidenceCatalog.goals)) {
    const box = makeInput("checkbox");
    box.value = id;
    box.addEventListener("change", () => {
      if (box.checked) goals.add(id);
      else goals.delete(id);
      refreshFilters();
    });
    goalBoxes.push(box);
    goalFields.append(makeField(goal.label, box));
  }
  goalFilter.append(goalSummary, makeParagraph(setupTexts.filterIntro, "small muted"), goalFields);

  const status = makeParagraph("", "small muted");
  status.setAttribute("role", "status");
  const grid = makeElement("div", "preset-grid");
  const noMatch = makeParagraph(setupTexts.noMatch, "small muted");
  noMatch.hidden = true;
  const clearFilters = makeButton(
    "Clear filters",
    () => {
      goals.clear();
      for (const box of goalBoxes) box.checked = false;
      refreshFilters();
      goalSummary.focus();
    },
    "text-button",
  );
  clearFilters.hidden = true;
  const explanation = makeElement("details", "order-explanation");
  explanation.append(makeElement("summary", "", "How are these ordered?"), makeParagraph(setupTexts.orderRule, "small muted"));
  presets.append(goalFilter, status, grid, noMatch, clearFilters, makeParagraph(setupTexts.ratios, "small muted"), explanation);

  const buttons = new Map<string, ReturnType<typeof presetButton>>();
  for (const preset of windowPresets) {
    buttons.set(
      preset.id,
      presetButton(preset, () => {
        selectedPreset = preset.id;
        if (times.start.value === "") times.start.value = "09:00";
        refreshPreview();
      }),
    );
  }

  // Times, preview and error.
  const times = timeFields(current);
  times.start.addEventListener("input", () => refreshPreview());
  times.start.addEventListener("change", () => refreshPreview());
  // A preset stays selected only until the user types an end time.
  const onEnd = (): void => {
    selectedPreset = null;
    refreshPreview();
  };
  times.end.addEventListener("input", onEnd);
  times.end.addEventListener("change", onEnd);
  const preview = makeParagraph(setupTexts.previewEmpty, "schedule-preview");
  preview.setAttribute("aria-live", "polite");
  const error = makeParagraph("", "error");
  error.id = "schedule-error";
  error.setAttribute("role", "alert");

  // Research for the window being chosen.
  const research = researchPanel(opener);
  research.element.id = `${dialog.getAttribute("aria-labelledby") ?? "dialog-title"}-research`;

  const submit = makeElement("button", "button primary", current === null ? "Use this schedule" : "Apply changes");
  submit.type = "submit";
  const actions = makeElement("div", "actions");
  actions.append(makeButton("Cancel", handle.close, "button secondary"), submit);

  form.append(
    presets,
    times.element,
    preview,
    error,
    research.element,
    exerciseAndFoodPanel(opener),
    makeParagraph(setupTexts.safety, "small muted"),
    makeButton("Fasting safety", openSafety, "text-button"),
    actions,
  );
  dialog.append(form);

  // The shortcut to the research, in the dialog's head after the close button.
  const head = dialog.querySelector<HTMLElement>(".dialog-head");
  const shortcut = makeElement("div", "research-shortcut");
  shortcut.hidden = true;
  const shortcutText = makeParagraph("", "small");
  shortcutText.setAttribute("role", "status");
  shortcutText.setAttribute("aria-atomic", "true");
  const viewResearch = makeButton("View research \u2193", () => scrollToResearch(), "text-button");
  viewResearch.setAttribute("aria-controls", research.element.id);
  shortcut.append(shortcutText, viewResearch);
  head?.append(shortcut);

  function selectedGoals(): string[] {
    return [...goals];
  }

  function refreshFilters(): void {
    const chosen = selectedGoals();
    const ordered = orderPresets(chosen);
    orderedIds = ordered.map((preset) => preset.id);
    grid.replaceChildren(...ordered.map((preset) => buttons.get(preset.id)!.button));
    for (const preset of ordered) {
      const count = publicationCountText(preset.id);
      const studied = goalsStudied(preset.id, chosen).length;
      buttons.get(preset.id)!.evidence.textContent =
        chosen.length > 0 ? `${studied}/${chosen.length} topics studied · ${count}` : count;
    }
    goalSummary.textContent = chosen.length > 0 ? `Filter by goals (${chosen.length} selected)` : setupTexts.filterNone;
    if (chosen.length === 0) status.textContent = setupTexts.orderedByCoverage;
    else if (ordered.length > 0) status.textContent = setupTexts.matching(ordered.length);
    else status.textContent = setupTexts.noStudies;
    clearFilters.hidden = chosen.length === 0;
    refreshPressed();
    refreshResearch();
  }

  // The highlight follows the times entered, not the last preset clicked.
  function refreshPressed(): void {
    for (const [id, { button }] of buttons) button.setAttribute("aria-pressed", String(id === researchWindow));
    const isPreset = researchWindow !== null && buttons.has(researchWindow);
    noMatch.hidden = !(goals.size > 0 && isPreset && !orderedIds.includes(researchWindow ?? ""));
  }

  function refreshResearch(): void {
    research.update(researchWindow, selectedGoals());
    shortcut.hidden = researchWindow === null;
    if (researchWindow === null) shortcutText.textContent = "";
    else if (researchWindow === "custom") shortcutText.textContent = "Research for your custom window";
    else shortcutText.textContent = `Research for ${researchWindow.split(":")[1] ?? ""}-hour eating`;
  }

  function candidate(): ReturnType<typeof Schedule.safeParse> {
    return Schedule.safeParse({
      schemaVersion: 1,
      eatingStart: times.start.value,
      eatingEnd: times.end.value,
      timeZonePolicy: "follow-device",
      enabled,
    });
  }

  function eitherEmpty(): boolean {
    return times.start.value === "" || times.end.value === "";
  }

  function refreshPreview(): void {
    error.textContent = "";
    times.start.removeAttribute("aria-invalid");
    times.end.removeAttribute("aria-invalid");
    if (selectedPreset !== null && ClockTime.safeParse(times.start.value).success) {
      times.end.value = scheduleFromPreset(selectedPreset, times.start.value, enabled).eatingEnd;
    }
    const checked = candidate();
    if (checked.success) {
      const { eatingStart, eatingEnd } = checked.data;
      const { eatingMinutes, fastingMinutes } = nominalDurations(checked.data);
      const nextDay = eatingEnd < eatingStart ? " next day" : "";
      preview.textContent = `Eat ${eatingStart}\u2013${eatingEnd}${nextDay}. ${formatMinutes(eatingMinutes)} eating · ${formatMinutes(fastingMinutes)} fasting each day.`;
      researchWindow = windowKeyFor(eatingMinutes);
    } else {
      preview.textContent = eitherEmpty() ? setupTexts.previewEmpty : setupTexts.sameTimes;
      researchWindow = selectedPreset;
    }
    refreshResearch();
    refreshPressed();
  }

  function scrollToResearch(): void {
    dialog.style.scrollPaddingTop = `${(head?.offsetHeight ?? 0) + 12}px`;
    research.heading.focus({ preventScroll: true });
    const reduced = window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false;
    research.heading.scrollIntoView({ block: "start", behavior: reduced ? "instant" : "smooth" });
  }

  form.addEventListener("submit", (event) => {
    event.preventDefault();
    const checked = candidate();
    if (checked.success) {
      submit.disabled = true;
      // The dialog closes even when storing fails later: the clock store reports that.
      void apply(checked.data).finally(handle.close);
      return;
    }
    error.textContent = eitherEmpty() ? setupTexts.submitEmpty : setupTexts.sameTimes;
    const field = times.start.value !== "" ? times.end : times.start;
    field.setAttribute("aria-invalid", "true");
    field.focus();
  });

  refreshFilters();
  if (current !== null) refreshPreview();
  handle.show();
}
