// The one place where the daily eating window is set: presets ordered by research coverage and
// optionally filtered by goals, two time fields, a live preview and the research for the window
// being chosen. It checks the times and hands a valid schedule to its caller; it stores nothing.
import { nominalDurations, scheduleFromPreset, windowPresets, type PresetId } from "../clock";
import { ClockTime, Schedule } from "../device-time";
import { formatMinutes, makeButton, makeElement, makeField, makeInput, makeParagraph, openDialog } from "../dom";
import { exerciseAndFoodPanel, researchPanel, windowKeyFor, type PublicationOpener, type ResearchPanel } from "../research";
import type { ApplySchedule } from "../views";
import { presetSection, showPresetOrder, type PresetSection } from "./preset-section";
import { setupTexts } from "./texts";

// Dialog-local state: forgotten when the dialog closes.
interface SetupState {
  readonly enabled: boolean;
  readonly goals: Set<string>;
  selectedPreset: PresetId | null;
  researchWindow: string | null;
  orderedIds: string[];
}

interface TimeFields {
  start: HTMLInputElement;
  end: HTMLInputElement;
  element: HTMLDivElement;
}

interface ResearchShortcut {
  element: HTMLDivElement;
  text: HTMLParagraphElement;
}

// Everything the refreshes write to.
interface SetupParts {
  presets: PresetSection;
  times: TimeFields;
  preview: HTMLParagraphElement;
  error: HTMLParagraphElement;
  research: ResearchPanel;
  shortcut: ResearchShortcut;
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

// Every edit previews anew; a preset stays selected only until the user types an end time.
function watchTimes(times: TimeFields, state: SetupState, onPreview: () => void): void {
  times.start.addEventListener("input", onPreview);
  times.start.addEventListener("change", onPreview);
  const onEnd = (): void => {
    state.selectedPreset = null;
    onPreview();
  };
  times.end.addEventListener("input", onEnd);
  times.end.addEventListener("change", onEnd);
}

function previewLines(): { preview: HTMLParagraphElement; error: HTMLParagraphElement } {
  const preview = makeParagraph(setupTexts.previewEmpty, "schedule-preview");
  preview.setAttribute("aria-live", "polite");
  const error = makeParagraph("", "error");
  error.id = "schedule-error";
  error.setAttribute("role", "alert");
  return { preview, error };
}

function initialPreset(current: Schedule | null): PresetId | null {
  if (current === null) return null;
  const { eatingMinutes } = nominalDurations(current);
  return windowPresets.find((preset) => preset.eatingMinutes === eatingMinutes)?.id ?? null;
}

// The shortcut to the research, in the dialog's head after the close button.
function researchShortcut(head: HTMLElement | null, research: ResearchPanel, onView: () => void): ResearchShortcut {
  const element = makeElement("div", "research-shortcut");
  element.hidden = true;
  const text = makeParagraph("", "small");
  text.setAttribute("role", "status");
  text.setAttribute("aria-atomic", "true");
  const viewResearch = makeButton("View research \u2193", onView, "text-button");
  viewResearch.setAttribute("aria-controls", research.element.id);
  element.append(text, viewResearch);
  head?.append(element);
  return { element, text };
}

function scrollToResearch(dialog: HTMLElement, head: HTMLElement | null, research: ResearchPanel): void {
  dialog.style.scrollPaddingTop = `${(head?.offsetHeight ?? 0) + 12}px`;
  research.heading.focus({ preventScroll: true });
  const reduced = window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false;
  research.heading.scrollIntoView({ block: "start", behavior: reduced ? "instant" : "smooth" });
}

function refreshFilters(state: SetupState, parts: SetupParts): void {
  state.orderedIds = showPresetOrder(parts.presets, [...state.goals]);
  refreshPressed(state, parts);
  refreshResearch(state, parts);
}

// The highlight follows the times entered, not the last preset clicked.
function refreshPressed(state: SetupState, parts: SetupParts): void {
  const { buttons, noMatch } = parts.presets;
  const { researchWindow } = state;
  for (const [id, { button }] of buttons) button.setAttribute("aria-pressed", String(id === researchWindow));
  const isPreset = researchWindow !== null && buttons.has(researchWindow);
  noMatch.hidden = !(state.goals.size > 0 && isPreset && !state.orderedIds.includes(researchWindow ?? ""));
}

function refreshResearch(state: SetupState, parts: SetupParts): void {
  const { researchWindow } = state;
  const { shortcut } = parts;
  parts.research.update(researchWindow, [...state.goals]);
  shortcut.element.hidden = researchWindow === null;
  if (researchWindow === null) shortcut.text.textContent = "";
  else if (researchWindow === "custom") shortcut.text.textContent = "Research for your custom window";
  else shortcut.text.textContent = `Research for ${researchWindow.split(":")[1] ?? ""}-hour eating`;
}

function candidate(state: SetupState, times: TimeFields): ReturnType<typeof Schedule.safeParse> {
  return Schedule.safeParse({
    schemaVersion: 1,
    eatingStart: times.start.value,
    eatingEnd: times.end.value,
    timeZonePolicy: "follow-device",
    enabled: state.enabled,
  });
}

function eitherEmpty(times: TimeFields): boolean {
  return times.start.value === "" || times.end.value === "";
}

function refreshPreview(state: SetupState, parts: SetupParts): void {
  const { times, preview, error } = parts;
  error.textContent = "";
  times.start.removeAttribute("aria-invalid");
  times.end.removeAttribute("aria-invalid");
  if (state.selectedPreset !== null && ClockTime.safeParse(times.start.value).success) {
    times.end.value = scheduleFromPreset(state.selectedPreset, times.start.value, state.enabled).eatingEnd;
  }
  const checked = candidate(state, times);
  if (checked.success) {
    const { eatingStart, eatingEnd } = checked.data;
    const { eatingMinutes, fastingMinutes } = nominalDurations(checked.data);
    const nextDay = eatingEnd < eatingStart ? " next day" : "";
    preview.textContent = `Eat ${eatingStart}\u2013${eatingEnd}${nextDay}. ${formatMinutes(eatingMinutes)} eating · ${formatMinutes(fastingMinutes)} fasting each day.`;
    state.researchWindow = windowKeyFor(eatingMinutes);
  } else {
    preview.textContent = eitherEmpty(times) ? setupTexts.previewEmpty : setupTexts.sameTimes;
    state.researchWindow = state.selectedPreset;
  }
  refreshResearch(state, parts);
  refreshPressed(state, parts);
}

// A valid schedule goes to `apply`; otherwise the error names the field to fix.
function submitSchedule(state: SetupState, parts: SetupParts, submit: HTMLButtonElement, apply: ApplySchedule, close: () => void): void {
  const { times, error } = parts;
  const checked = candidate(state, times);
  if (checked.success) {
    submit.disabled = true;
    // The dialog closes even when storing fails later: the clock store reports that.
    void apply(checked.data).finally(close);
    return;
  }
  error.textContent = eitherEmpty(times) ? setupTexts.submitEmpty : setupTexts.sameTimes;
  const field = times.start.value !== "" ? times.end : times.start;
  field.setAttribute("aria-invalid", "true");
  field.focus();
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
  const state: SetupState = {
    enabled: current?.enabled ?? true,
    goals: new Set<string>(),
    selectedPreset: initialPreset(current),
    researchWindow: null,
    orderedIds: [],
  };
  // The listeners below run only once the dialog is built and `parts` exists.
  const onPreview = (): void => refreshPreview(state, parts);

  const form = makeElement("form");
  form.noValidate = true;
  const presets = presetSection(
    state.goals,
    () => refreshFilters(state, parts),
    (id) => {
      state.selectedPreset = id;
      if (times.start.value === "") times.start.value = "09:00";
      onPreview();
    },
  );

  const times = timeFields(current);
  watchTimes(times, state, onPreview);
  const { preview, error } = previewLines();

  const research = researchPanel(opener);
  research.element.id = `${dialog.getAttribute("aria-labelledby") ?? "dialog-title"}-research`;

  const submit = makeElement("button", "button primary", current === null ? "Use this schedule" : "Apply changes");
  submit.type = "submit";
  const actions = makeElement("div", "actions");
  actions.append(makeButton("Cancel", handle.close, "button secondary"), submit);

  form.append(
    presets.element,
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

  const head = dialog.querySelector<HTMLElement>(".dialog-head");
  const shortcut = researchShortcut(head, research, () => scrollToResearch(dialog, head, research));
  const parts: SetupParts = { presets, times, preview, error, research, shortcut };

  form.addEventListener("submit", (event) => {
    event.preventDefault();
    submitSchedule(state, parts, submit, apply, handle.close);
  });

  refreshFilters(state, parts);
  if (current !== null) refreshPreview(state, parts);
  handle.show();
}
