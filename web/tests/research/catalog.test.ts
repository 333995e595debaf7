import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { test } from "node:test";

import { evidenceCatalog, evidenceCatalogText, resultLabels } from "../../src/research";

const catalogFile = new URL("../../src/research/evidence-catalog.json", import.meta.url);

// What the catalogue must link, in catalogue order: windows, goals, result, source number.
const findingTable: ReadonlyArray<[string, string[], string[], string, number]> = [
  ["early-eight-weight", ["16:8"], ["weight"], "reported-improvement", 2],
  ["year-eight-weight", ["16:8"], ["weight"], "no-clear-difference", 3],
  ["early-eight-pressure", ["16:8"], ["pressure"], "mixed", 2],
  ["year-eight-pressure", ["16:8"], ["pressure"], "no-clear-difference", 3],
  ["timet-hba1c", ["14:10", "16:8"], ["bloodSugar"], "reported-improvement", 4],
  ["timet-insulin", ["14:10", "16:8"], ["insulin"], "no-clear-difference", 4],
  ["timet-lipids", ["14:10", "16:8"], ["cholesterol"], "uncertain", 4],
  ["timet-pressure", ["14:10", "16:8"], ["pressure"], "uncertain", 4],
  ["ten-weight", ["14:10"], ["weight"], "reported-improvement", 9],
  ["matched-ten-weight", ["14:10"], ["weight"], "no-clear-difference", 5],
  ["matched-ten-glucose", ["14:10"], ["bloodSugar", "insulin"], "no-clear-difference", 5],
  ["six-insulin-pressure", ["18:6"], ["insulin", "pressure"], "reported-improvement", 6],
  ["six-glucose", ["18:6"], ["bloodSugar"], "uncertain", 6],
  ["short-weight", ["18:6", "20:4"], ["weight"], "reported-improvement", 10],
  ["short-insulin", ["18:6", "20:4"], ["insulin"], "reported-improvement", 10],
  ["short-comparison", ["18:6", "20:4"], ["weight"], "no-clear-difference", 10],
  ["eight-visceral", ["16:8"], ["visceral"], "no-clear-difference", 7],
  ["eight-gh", ["16:8"], ["growthHormone"], "uncertain", 8],
  ["eight-insulin-review", ["16:8"], ["insulin"], "uncertain", 11],
  ["eight-lipids-review", ["16:8"], ["cholesterol"], "uncertain", 11],
  ["short-other", ["18:6", "20:4"], ["bloodSugar", "pressure", "cholesterol", "visceral"], "no-clear-difference", 10],
  ["six-lipids", ["18:6"], ["cholesterol"], "uncertain", 6],
];

const sourceKeys = Object.keys(evidenceCatalog.sources);
const sourceNumber = (key: string): number => sourceKeys.indexOf(key) + 1;

test("the bundled text is the catalogue file byte for byte", () => {
  const sha256 = (bytes: Buffer) => createHash("sha256").update(bytes).digest("hex");
  assert.equal(sha256(Buffer.from(evidenceCatalogText, "utf8")), sha256(readFileSync(catalogFile)));
});

test("the catalogue has its seven parts with their sizes, in order", () => {
  assert.deepEqual(Object.keys(evidenceCatalog), [
    "reviewedOn",
    "sources",
    "windows",
    "goals",
    "findings",
    "general",
    "exerciseAndFood",
  ]);
  assert.equal(evidenceCatalog.reviewedOn, "2026-12-14");
  assert.equal(sourceKeys.length, 15);
  assert.deepEqual(Object.keys(evidenceCatalog.windows), ["12:12", "14:10", "16:8", "18:6", "20:4", "custom"]);
  assert.equal(Object.keys(evidenceCatalog.findings).length, 22);
});

test("every source has its fields in order, a short key, a checked date and a DOI the backend accepts", () => {
  for (const [key, source] of Object.entries(evidenceCatalog.sources)) {
    assert.match(key, /^[a-z]+\d{4}$/);
    assert.deepEqual(Object.keys(source), ["citation", "title", "doi", "context", "finding", "limitation", "verification"]);
    assert.deepEqual(Object.keys(source.verification), ["date", "access", "locator"]);
    assert.equal(source.verification.date, "2026-12-14", key);
    assert.equal(source.verification.access, "Publication abstract", key);
    assert.match(source.doi, /^10\.[A-Za-z0-9\-./_]*$/, key);
    for (const text of [source.citation, source.title, source.context, source.finding, source.limitation]) {
      assert.notEqual(text.trim(), "", key);
    }
  }
  assert.equal(new Set(Object.values(evidenceCatalog.sources).map((source) => source.doi)).size, 15);
});

test("the goals and their labels, in check-box order", () => {
  assert.deepEqual(
    Object.entries(evidenceCatalog.goals).map(([id, goal]) => [id, goal.label]),
    [
      ["weight", "Lose weight"],
      ["bloodSugar", "Improve blood sugar"],
      ["insulin", "Improve insulin response"],
      ["pressure", "Lower blood pressure"],
      ["visceral", "Reduce visceral fat"],
      ["cholesterol", "Improve cholesterol"],
      ["growthHormone", "Increase growth hormone (HGH)"],
    ],
  );
});

test("every finding links the windows, goals, result and source it must", () => {
  const findings = Object.entries(evidenceCatalog.findings);
  assert.deepEqual(
    findings.map(([id]) => id),
    findingTable.map(([id]) => id),
  );
  for (const [[id, finding], [, windows, goals, result, source]] of findings.map((entry, i) => [entry, findingTable[i]!] as const)) {
    assert.deepEqual(Object.keys(finding), ["windows", "goals", "result", "text", "references"], id);
    assert.deepEqual(finding.windows, windows, id);
    assert.deepEqual(finding.goals, goals, id);
    assert.equal(finding.result, result, id);
    assert.equal(finding.references.length, 1, id);
    assert.equal(sourceNumber(finding.references[0]!.source), source, id);
  }
});

// Findings whose result the verified publications do not establish are "uncertain".
test("results are counted 6, 8, 1 and 7 and each value has its label", () => {
  const counts = new Map<string, number>();
  for (const finding of Object.values(evidenceCatalog.findings)) counts.set(finding.result, (counts.get(finding.result) ?? 0) + 1);
  assert.deepEqual(Object.fromEntries(counts), {
    "reported-improvement": 6,
    "no-clear-difference": 8,
    mixed: 1,
    uncertain: 7,
  });
  assert.deepEqual(resultLabels, {
    "reported-improvement": "Reported improvement",
    "no-clear-difference": "No clear difference",
    mixed: "Mixed findings",
    uncertain: "Uncertain findings",
    unfavorable: "Unfavorable finding",
  });
});

test("the overview lists name the findings they must", () => {
  const overviews = Object.fromEntries(Object.entries(evidenceCatalog.windows).map(([id, window]) => [id, window.overview]));
  assert.deepEqual(overviews, {
    "12:12": [],
    "14:10": ["ten-weight", "matched-ten-weight", "timet-hba1c"],
    "16:8": ["early-eight-weight", "year-eight-weight", "timet-hba1c"],
    "18:6": ["six-insulin-pressure", "six-glucose", "short-weight", "six-lipids"],
    "20:4": ["short-weight", "short-insulin", "short-comparison"],
    custom: [],
  });
});

test("the general note cites the first source and the topics theirs", () => {
  assert.equal(sourceNumber(evidenceCatalog.general.source), 1);
  const { topics } = evidenceCatalog.exerciseAndFood;
  assert.deepEqual(
    topics.map((topic) => [topic.id, topic.result, topic.references.map((reference) => sourceNumber(reference.source))]),
    [
      ["walking-before-breakfast", "no-clear-difference", [12]],
      ["fasted-cycling", "mixed", [13]],
      ["tre-and-interval-training", "mixed", [14]],
      ["protein-and-resistance-training", "mixed", [15]],
      ["mediterranean-diet-and-tre", "no-clear-difference", [7]],
    ],
  );
});

test("every source is cited somewhere", () => {
  const cited = new Set([
    evidenceCatalog.general.source,
    ...Object.values(evidenceCatalog.findings).flatMap((finding) => finding.references.map((reference) => reference.source)),
    ...evidenceCatalog.exerciseAndFood.topics.flatMap((topic) => topic.references.map((reference) => reference.source)),
  ]);
  assert.deepEqual([...cited].sort(), [...sourceKeys].sort());
});
