// The presets of the setup dialog, ordered by research coverage, and the goal filter over them.
import { windowPresets, type PresetId } from "../clock";
import { makeButton, makeElement, makeField, makeInput, makeParagraph } from "../dom";
import { evidenceCatalog, goalsStudied, orderPresets, publicationCountText } from "../research";
import { setupTexts } from "./texts";

interface PresetButton {
  button: HTMLButtonElement;
  evidence: HTMLSpanElement;
}

export interface PresetSection {
  element: HTMLFieldSetElement;
  goalSummary: HTMLElement;
  status: HTMLParagraphElement;
  grid: HTMLDivElement;
  noMatch: HTMLParagraphElement;
  clearFilters: HTMLButtonElement;
  buttons: Map<string, PresetButton>;
}

function presetButton(preset: (typeof windowPresets)[number], onSelect: () => void): PresetButton {
  const button = makeButton("", onSelect, "preset");
  const evidence = makeElement("span", "preset-evidence");
  button.append(makeElement("strong", "", `${preset.eatingMinutes / 60} hours`), makeElement("span", "", preset.id), evidence);
  button.setAttribute("aria-pressed", "false");
  return { button, evidence };
}

// One box per goal of the catalogue; each change edits `goals` and calls `onChange`.
function goalFilter(goals: Set<string>, onChange: () => void) {
  const element = makeElement("details", "goal-filter");
  const summary = makeElement("summary", "", setupTexts.filterNone);
  const fields = makeElement("fieldset", "goal-fields");
  fields.append(makeElement("legend", "small", "Topics to explore"));
  const boxes: HTMLInputElement[] = [];
  for (const [id, goal] of Object.entries(evidenceCatalog.goals)) {
    const box = makeInput("checkbox");
    box.value = id;
    box.addEventListener("change", () => {
      if (box.checked) goals.add(id);
      else goals.delete(id);
      onChange();
    });
    boxes.push(box);
    fields.append(makeField(goal.label, box));
  }
  element.append(summary, makeParagraph(setupTexts.filterIntro, "small muted"), fields);
  return { element, summary, boxes };
}

export function presetSection(
  goals: Set<string>,
  onFilter: () => void,
  onPreset: (id: PresetId) => void,
): PresetSection {
  const element = makeElement("fieldset", "presets");
  element.append(makeElement("legend", "field-label", "Eating window length"));
  const filter = goalFilter(goals, onFilter);
  const status = makeParagraph("", "small muted");
  status.setAttribute("role", "status");
  const grid = makeElement("div", "preset-grid");
  const noMatch = makeParagraph(setupTexts.noMatch, "small muted");
  noMatch.hidden = true;
  const clearFilters = makeButton(
    "Clear filters",
    () => {
      goals.clear();
      for (const box of filter.boxes) box.checked = false;
      onFilter();
      filter.summary.focus();
    },
    "text-button",
  );
  clearFilters.hidden = true;
  const explanation = makeElement("details", "order-explanation");
  explanation.append(makeElement("summary", "", "How are these ordered?"), makeParagraph(setupTexts.orderRule, "small muted"));
  element.append(filter.element, status, grid, noMatch, clearFilters, makeParagraph(setupTexts.ratios, "small muted"), explanation);

  const buttons = new Map<string, PresetButton>();
  for (const preset of windowPresets) buttons.set(preset.id, presetButton(preset, () => onPreset(preset.id)));
  return { element, goalSummary: filter.summary, status, grid, noMatch, clearFilters, buttons };
}

// Orders the presets for the chosen goals and says how many studies each has.
export function showPresetOrder(section: PresetSection, chosen: string[]): string[] {
  const ordered = orderPresets(chosen);
  section.grid.replaceChildren(...ordered.map((preset) => section.buttons.get(preset.id)!.button));
  for (const preset of ordered) {
    const count = publicationCountText(preset.id);
    const studied = goalsStudied(preset.id, chosen).length;
    section.buttons.get(preset.id)!.evidence.textContent =
      chosen.length > 0 ? `${studied}/${chosen.length} topics studied · ${count}` : count;
  }
  section.goalSummary.textContent = chosen.length > 0 ? `Filter by goals (${chosen.length} selected)` : setupTexts.filterNone;
  if (chosen.length === 0) section.status.textContent = setupTexts.orderedByCoverage;
  else if (ordered.length > 0) section.status.textContent = setupTexts.matching(ordered.length);
  else section.status.textContent = setupTexts.noStudies;
  section.clearFilters.hidden = chosen.length === 0;
  return ordered.map((preset) => preset.id);
}
