import assert from "node:assert/strict";
import { afterEach, describe, test } from "node:test";

import { citationLink, evidenceCatalog, exerciseAndFoodPanel, researchPanel, studyDetails } from "../../src/research";

afterEach(() => {
  document.body.replaceChildren();
});

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

// An opener that records the keys it was asked for and answers as told.
function recordingOpener(answers: Array<"ok" | "fail"> = []) {
  const opened: string[] = [];
  const opener = async (key: string): Promise<unknown> => {
    opened.push(key);
    if ((answers.shift() ?? "ok") === "fail") throw "unavailable";
    return null;
  };
  return { opened, opener };
}

const texts = (elements: Iterable<Element>) => [...elements].map((element) => element.textContent);

function directFindingItems(panel: HTMLElement): string[] {
  return texts(panel.querySelectorAll(":scope > ul.research-findings > li"));
}

function citationNumbers(element: Element): Record<string, string> {
  const numbers: Record<string, string> = {};
  for (const link of element.querySelectorAll<HTMLAnchorElement>("a.research-link")) {
    if (/^\[\d+\]$/.test(link.textContent ?? "")) numbers[link.href] = link.textContent ?? "";
  }
  return numbers;
}

const doiLink = (key: string) => `https://doi.org/${evidenceCatalog.sources[key]!.doi}`;

describe("citationLink", () => {
  test("is a link to the resolver that opens in the browser without a referrer", () => {
    const { opener } = recordingOpener();
    const link = citationLink("liu2022", "[2]", opener);
    assert.equal(link.className, "research-link");
    assert.equal(link.textContent, "[2]");
    assert.equal(link.href, "https://doi.org/10.1056/NEJMoa2114833");
    assert.equal(link.target, "_blank");
    assert.equal(link.rel, "noopener noreferrer");
    assert.equal(link.referrerPolicy, "no-referrer");
    assert.equal(
      link.getAttribute("aria-label"),
      "[2]: Calorie Restriction with or without Time-Restricted Eating in Weight Loss. Opens in your browser.",
    );
  });

  test("a click or a middle click opens the source through the opener instead of navigating", async () => {
    const { opened, opener } = recordingOpener();
    const link = citationLink("zaman2023", "[1]", opener);
    document.body.append(link);
    const click = new MouseEvent("click", { cancelable: true, bubbles: true });
    link.dispatchEvent(click);
    const middle = new MouseEvent("auxclick", { cancelable: true, bubbles: true, button: 1 });
    link.dispatchEvent(middle);
    const right = new MouseEvent("auxclick", { cancelable: true, bubbles: true, button: 2 });
    link.dispatchEvent(right);
    await settle();
    assert.deepEqual(opened, ["zaman2023", "zaman2023"]);
    assert.equal(click.defaultPrevented, true);
    assert.equal(middle.defaultPrevented, true);
    assert.equal(right.defaultPrevented, false);
  });

  test("a failure shows one alert with the DOI after the link; a later success removes it", async () => {
    const { opener } = recordingOpener(["fail", "fail", "ok"]);
    const link = citationLink("moro2016", "[5]", opener);
    const holder = document.createElement("p");
    holder.append(link, " after");
    document.body.append(holder);
    const alerts = () => holder.querySelectorAll('p.small.error[role="alert"]');

    link.click();
    await settle();
    assert.equal(alerts().length, 1);
    assert.equal(link.nextSibling, alerts()[0]);
    assert.equal(alerts()[0]!.textContent, "Could not open your browser. Publication DOI: 10.1186/s12967-016-1044-0");

    link.click();
    await settle();
    assert.equal(alerts().length, 1);

    link.click();
    await settle();
    assert.equal(alerts().length, 0);
  });
});

test("studyDetails lists each source with its citation, link, context, finding and check", () => {
  const { opener } = recordingOpener();
  const details = studyDetails(["manoogian2024", "zaman2023"], opener);
  assert.equal(details.className, "research-sources");
  assert.equal(details.open, false);
  assert.equal(details.querySelector("summary")?.textContent, "Study details & publications (2)");
  const items = details.querySelectorAll("ol.publication-list > li");
  assert.equal(items.length, 2);
  const first = items[0]!;
  const source = evidenceCatalog.sources.manoogian2024!;
  assert.equal(first.querySelector("p.source-citation")?.textContent, source.citation);
  const link = first.querySelector("a.research-link");
  assert.equal(link?.textContent, source.title);
  const paragraphs = texts(first.querySelectorAll("p:not(.source-citation)"));
  assert.equal(paragraphs[0], source.context);
  assert.match(paragraphs[1] ?? "", /^The window lowered HbA1c \(a measure of average blood sugar over about three months\) by/);
  assert.deepEqual(paragraphs.slice(2), [
    `Limits: ${source.limitation}`,
    `See: ${source.verification.locator}.`,
    "Access: Publication abstract.",
  ]);
  assert.equal(
    details.lastElementChild?.textContent,
    "Source check: 2026-12-14. Selected studies, not a systematic review. Summaries work offline. Publications need internet and may require a subscription.",
  );
  assert.equal(details.lastElementChild?.className, "small muted");
});

describe("researchPanel", () => {
  test("starts hidden and empty, with a heading reachable only by script", () => {
    const panel = researchPanel(recordingOpener().opener);
    assert.equal(panel.element.className, "research-panel");
    assert.equal(panel.element.getAttribute("aria-label"), "Research for this window");
    assert.equal(panel.element.hidden, true);
    assert.equal(panel.element.childElementCount, 0);
    assert.equal(panel.heading.textContent, "What research found");
    assert.equal(panel.heading.tabIndex, -1);
  });

  test("14:10 without goals: the overview in catalogue order, four more, sources numbered 1 to 4", () => {
    const panel = researchPanel(recordingOpener().opener);
    panel.update("14:10");
    const element = panel.element;
    assert.equal(element.hidden, false);
    assert.equal(element.firstElementChild, panel.heading);
    assert.equal(
      element.querySelector(".research-intro")?.textContent,
      `10-hour eating window · 14:10 — ${evidenceCatalog.windows["14:10"]!.intro}`,
    );
    const shown = directFindingItems(element);
    assert.equal(shown.length, 3);
    assert.match(shown[0]!, /^Reported improvement\. HbA1c \(a measure/);
    assert.match(shown[1]!, /^Reported improvement\. Weight: adults with metabolic syndrome/);
    assert.match(shown[2]!, /^No clear difference\. Weight: with the same provided food/);
    assert.match(shown[0]!, / \[1\]$/);
    assert.match(shown[1]!, / \[2\]$/);
    assert.match(shown[2]!, / \[3\]$/);
    const more = element.querySelector<HTMLDetailsElement>("details.research-more");
    assert.equal(more?.open, false);
    assert.equal(more?.querySelector("summary")?.textContent, "More findings for this window (4)");
    assert.equal(more?.querySelectorAll("li").length, 4);
    assert.deepEqual(citationNumbers(element), {
      [doiLink("manoogian2024")]: "[1]",
      [doiLink("wilkinson2020")]: "[2]",
      [doiLink("maruthur2024")]: "[3]",
      [doiLink("zaman2023")]: "[4]",
    });
    const finding = element.querySelector<HTMLAnchorElement>("ul.research-findings a.research-link");
    assert.equal(finding?.title, "Source section: Abstract (Results)");
    assert.equal(element.querySelector("details.research-sources > summary")?.textContent, "Study details & publications (4)");
    assert.equal(element.querySelector(".research-limits")?.textContent, evidenceCatalog.windows["14:10"]!.limits);
    assert.equal(
      element.lastElementChild?.textContent,
      "Results do not predict your outcome or show that this app improves health. Changes in blood markers do not prove long-term benefits.",
    );
  });

  test("16:8 without goals shows three findings, nine more, and cites the general note as [7]", () => {
    const panel = researchPanel(recordingOpener().opener);
    panel.update("16:8");
    assert.equal(directFindingItems(panel.element).length, 3);
    assert.equal(panel.element.querySelector("details.research-more > summary")?.textContent, "More findings for this window (9)");
    const note = [...panel.element.querySelectorAll("p.small")].find((p) =>
      p.textContent?.startsWith(evidenceCatalog.general.text),
    );
    assert.equal(note?.textContent, `${evidenceCatalog.general.text} [7]`);
  });

  test("with goals: only matching findings, with the match note, the rest under more", () => {
    const panel = researchPanel(recordingOpener().opener);
    panel.update("16:8", ["growthHormone"]);
    const shown = directFindingItems(panel.element);
    assert.equal(shown.length, 1);
    assert.match(shown[0]!, /^Uncertain findings\. Growth hormone: /);
    assert.ok(texts(panel.element.querySelectorAll("p.small")).includes("Findings for your topics. A match does not guarantee a benefit."));
    assert.equal(panel.element.querySelector("details.research-more > summary")?.textContent, "More findings for this window (11)");
  });

  test("custom: no finding lists; the general note is [1] and the details count 1", () => {
    const panel = researchPanel(recordingOpener().opener);
    panel.update("custom", ["weight"]);
    assert.equal(
      panel.element.querySelector(".research-intro")?.textContent,
      `Custom window — ${evidenceCatalog.windows.custom!.intro}`,
    );
    assert.equal(panel.element.querySelectorAll("ul.research-findings").length, 0);
    assert.equal(panel.element.querySelector("details.research-more"), null);
    assert.ok(texts(panel.element.querySelectorAll("p.small")).includes("No findings for these topics and this window in our catalog."));
    assert.deepEqual(Object.values(citationNumbers(panel.element)), ["[1]"]);
    assert.equal(panel.element.querySelector("details.research-sources > summary")?.textContent, "Study details & publications (1)");
  });

  test("an unchanged window and goals leave the panel as it is; null hides and empties it", () => {
    const panel = researchPanel(recordingOpener().opener);
    panel.update("18:6", ["weight"]);
    const more = panel.element.querySelector<HTMLDetailsElement>("details.research-more");
    assert.ok(more);
    more.open = true;
    panel.update("18:6", ["weight"]);
    assert.equal(panel.element.querySelector("details.research-more"), more);
    assert.equal(more.open, true);

    panel.update("18:6", ["weight", "insulin"]);
    assert.notEqual(panel.element.querySelector("details.research-more"), more);

    panel.update(null);
    assert.equal(panel.element.hidden, true);
    assert.equal(panel.element.childElementCount, 0);
    panel.update("18:6", ["weight"]);
    assert.equal(panel.element.hidden, false);
  });
});

test("exerciseAndFoodPanel numbers the sources of its own topics, so a shared one is still [5]", () => {
  const panel = exerciseAndFoodPanel(recordingOpener().opener);
  assert.equal(panel.className, "research-panel research-context");
  assert.equal(panel.getAttribute("aria-label"), "Fasting, exercise, and food");
  const details = panel.querySelector<HTMLDetailsElement>(":scope > details");
  assert.equal(details?.open, false);
  assert.equal(details?.querySelector(":scope > summary")?.textContent, "Fasting, exercise, and food");
  assert.equal(details?.querySelector(".research-intro")?.textContent, evidenceCatalog.exerciseAndFood.intro);
  const topics = panel.querySelectorAll("section.research-topic");
  assert.deepEqual(
    texts(panel.querySelectorAll("section.research-topic > h3")),
    evidenceCatalog.exerciseAndFood.topics.map((topic) => topic.title),
  );
  const last = topics[4]!;
  assert.match(last.querySelector("p")?.textContent ?? "", /^No clear difference\. Mediterranean diet and a window: .* \[5\]$/);
  assert.equal(last.querySelector("p.small.muted")?.textContent, `Limits: ${evidenceCatalog.exerciseAndFood.topics[4]!.limits}`);
  assert.equal(panel.querySelector(".research-limits")?.textContent, evidenceCatalog.exerciseAndFood.limits);
  assert.equal(panel.querySelector("details.research-sources > summary")?.textContent, "Study details & publications (5)");
});
