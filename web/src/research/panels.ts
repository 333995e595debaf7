// The research panels: what research found for a window, and the studies on exercise and food.
import { makeElement, makeParagraph } from "../dom";
import { evidenceCatalog, resultLabels, type CatalogReference, type ResultValue } from "./catalog";
import { citationLink, studyDetails, type PublicationOpener } from "./links";
import { explainTerms, findingsFor, sourcesFor, type FindingEntry } from "./queries";

interface Statement {
  result: ResultValue;
  text: string;
  references: CatalogReference[];
}

// The result's label, the text, and one numbered citation per reference; numbers are positions
// in the panel's own list of sources.
function appendFindingLine(
  container: HTMLElement,
  statement: Statement,
  numbering: readonly string[],
  opener: PublicationOpener,
): void {
  container.append(makeElement("strong", "", `${resultLabels[statement.result]}. `), explainTerms(statement.text));
  for (const reference of statement.references) {
    const link = citationLink(reference.source, `[${numbering.indexOf(reference.source) + 1}]`, opener);
    link.title = `Source section: ${reference.locator}`;
    container.append(" ", link);
  }
}

function findingList(findings: readonly FindingEntry[], numbering: readonly string[], opener: PublicationOpener): HTMLUListElement {
  const list = makeElement("ul", "research-findings");
  for (const [, finding] of findings) {
    const item = makeElement("li");
    appendFindingLine(item, finding, numbering, opener);
    list.append(item);
  }
  return list;
}

export function exerciseAndFoodPanel(opener: PublicationOpener): HTMLElement {
  const { intro, topics, limits } = evidenceCatalog.exerciseAndFood;
  const numbering = [...new Set(topics.flatMap((topic) => topic.references.map((reference) => reference.source)))];
  const section = makeElement("section", "research-panel research-context");
  section.setAttribute("aria-label", "Fasting, exercise, and food");
  const details = makeElement("details");
  details.append(makeElement("summary", "", "Fasting, exercise, and food"), makeParagraph(intro, "research-intro"));
  for (const topic of topics) {
    const topicSection = makeElement("section", "research-topic");
    const line = makeElement("p");
    appendFindingLine(line, topic, numbering, opener);
    topicSection.append(makeElement("h3", "", topic.title), line, makeParagraph(`Limits: ${topic.limits}`, "small muted"));
    details.append(topicSection);
  }
  details.append(makeParagraph(limits, "small research-limits"), studyDetails(numbering, opener));
  section.append(details);
  return section;
}

export interface ResearchPanel {
  element: HTMLElement;
  heading: HTMLHeadingElement;
  update(window: string | null, goals?: readonly string[]): void;
}

function introText(window: string): string {
  const summary = evidenceCatalog.windows[window];
  const name = window === "custom" ? "Custom window" : `${window.split(":")[1] ?? ""}-hour eating window · ${window}`;
  return `${name} — ${summary?.intro ?? ""}`;
}

export function researchPanel(opener: PublicationOpener): ResearchPanel {
  const element = makeElement("section", "research-panel");
  element.setAttribute("aria-label", "Research for this window");
  element.hidden = true;
  // Reached from the research shortcut by script, never by Tab.
  const heading = makeElement("h3", "", "What research found");
  heading.tabIndex = -1;
  let lastKey: string | null = null;

  const update = (window: string | null, goals: readonly string[] = []): void => {
    // Called on every keystroke of the time fields: an unchanged selection keeps the panel, its
    // open sections and the focus inside it as they are.
    const key = JSON.stringify([window, goals]);
    if (key === lastKey) return;
    lastKey = key;
    element.hidden = window === null;
    element.replaceChildren();
    if (window === null) return;

    const summary = evidenceCatalog.windows[window];
    const general = evidenceCatalog.general;
    element.append(heading, makeParagraph(introText(window), "research-intro"));
    const all = findingsFor(window);
    const numbering = [...sourcesFor(window), general.source];
    const shown = goals.length > 0 ? findingsFor(window, goals) : all.filter(([id]) => summary?.overview.includes(id));
    const shownIds = new Set(shown.map(([id]) => id));
    const more = all.filter(([id]) => !shownIds.has(id));

    if (goals.length > 0) {
      element.append(
        makeParagraph(
          shown.length > 0
            ? "Findings for your topics. A match does not guarantee a benefit."
            : "No findings for these topics and this window in our catalog.",
          "small",
        ),
      );
    }
    if (shown.length > 0) element.append(findingList(shown, numbering, opener));
    if (more.length > 0) {
      const details = makeElement("details", "research-more");
      details.append(
        makeElement("summary", "", `More findings for this window (${more.length})`),
        findingList(more, numbering, opener),
      );
      element.append(details);
    }

    const note = makeParagraph(general.text, "small");
    const generalLink = citationLink(general.source, `[${numbering.length}]`, opener);
    generalLink.title = `Source section: ${general.locator}`;
    note.append(" ", generalLink);
    element.append(
      makeParagraph(summary?.limits ?? "", "small research-limits"),
      note,
      studyDetails(numbering, opener),
      makeParagraph(
        "Results do not predict your outcome or show that this app improves health. Changes in blood markers do not prove long-term benefits.",
        "small muted",
      ),
    );
  };

  return { element, heading, update };
}
