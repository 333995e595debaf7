import assert from "node:assert/strict";
import { describe, test } from "node:test";

import {
  explainTerms,
  findingsFor,
  goalsStudied,
  orderPresets,
  publicationCountText,
  sourcesFor,
  windowKeyFor,
} from "../../src/research";

const ids = (entries: ReadonlyArray<[string, unknown]>) => entries.map(([id]) => id);

describe("orderPresets", () => {
  test("without goals: by publications, 16:8, 14:10, 18:6, 20:4", () => {
    const order = orderPresets([]);
    assert.deepEqual(
      order.map((preset) => preset.id),
      ["16:8", "14:10", "18:6", "20:4"],
    );
    assert.deepEqual(
      order.map((preset) => publicationCountText(preset.id)),
      ["6 cited publications", "3 cited publications", "2 cited publications", "1 cited publication"],
    );
  });

  test("with goals: filtered, then most studied goals first", () => {
    const cases: Array<[string[], string[]]> = [
      [["growthHormone"], ["16:8"]],
      [["visceral"], ["16:8", "18:6", "20:4"]],
      [["weight", "growthHormone"], ["16:8", "14:10", "18:6", "20:4"]],
      [["bloodSugar", "insulin", "pressure", "cholesterol"], ["16:8", "14:10", "18:6", "20:4"]],
      [["visceral", "weight"], ["16:8", "18:6", "20:4", "14:10"]],
    ];
    for (const [goals, expected] of cases) {
      assert.deepEqual(
        orderPresets(goals).map((preset) => preset.id),
        expected,
        goals.join(","),
      );
    }
  });

  test("answers a copy: the presets themselves keep their order", () => {
    orderPresets([]).reverse();
    assert.deepEqual(
      orderPresets(["weight"]).map((preset) => preset.id),
      ["16:8", "14:10", "18:6", "20:4"],
    );
  });
});

describe("findingsFor and sourcesFor", () => {
  test("findings of a window in catalogue order, filtered by any of the goals", () => {
    assert.deepEqual(ids(findingsFor("14:10")), [
      "timet-hba1c",
      "timet-insulin",
      "timet-lipids",
      "timet-pressure",
      "ten-weight",
      "matched-ten-weight",
      "matched-ten-glucose",
    ]);
    assert.deepEqual(ids(findingsFor("14:10", ["insulin"])), ["timet-insulin", "matched-ten-glucose"]);
    assert.deepEqual(ids(findingsFor("20:4", ["visceral", "insulin"])), ["short-insulin", "short-other"]);
    assert.deepEqual(findingsFor("16:8", ["unknown"]), []);
    assert.deepEqual(findingsFor("custom"), []);
    assert.deepEqual(findingsFor("12:12"), []);
  });

  test("distinct sources in order of first appearance", () => {
    assert.deepEqual(sourcesFor("14:10"), ["manoogian2024", "wilkinson2020", "maruthur2024"]);
    assert.deepEqual(sourcesFor("16:8"), ["jamshed2022", "liu2022", "manoogian2024", "dotemontero2025", "moro2016", "huang2023"]);
    assert.deepEqual(sourcesFor("18:6"), ["sutton2018", "cienfuegos2020"]);
    assert.deepEqual(sourcesFor("20:4"), ["cienfuegos2020"]);
    assert.deepEqual(sourcesFor("custom"), []);
  });

  test("publication counts read as text", () => {
    assert.equal(publicationCountText("custom"), "No specific summary");
    assert.equal(publicationCountText("20:4"), "1 cited publication");
    assert.equal(publicationCountText("18:6"), "2 cited publications");
  });
});

test("goalsStudied keeps the given order and drops goals without a finding", () => {
  const all = ["weight", "bloodSugar", "insulin", "pressure", "visceral", "cholesterol", "growthHormone"];
  assert.deepEqual(goalsStudied("16:8", all), all);
  assert.deepEqual(goalsStudied("18:6", all), all.slice(0, 6));
  assert.deepEqual(goalsStudied("20:4", all), all.slice(0, 6));
  assert.deepEqual(goalsStudied("14:10", all), ["weight", "bloodSugar", "insulin", "pressure", "cholesterol"]);
  assert.deepEqual(goalsStudied("14:10", ["cholesterol", "weight"]), ["cholesterol", "weight"]);
  assert.deepEqual(goalsStudied("custom", all), []);
});

test("windowKeyFor names the preset of equal eating minutes, else custom", () => {
  const cases: Array<[number, string]> = [
    [600, "14:10"],
    [480, "16:8"],
    [360, "18:6"],
    [240, "20:4"],
    [720, "custom"],
    [540, "custom"],
    [0, "custom"],
  ];
  for (const [minutes, key] of cases) assert.equal(windowKeyFor(minutes), key, String(minutes));
});

test("explainTerms expands every free-standing HbA1c and nothing inside longer words", () => {
  const expanded = "HbA1c (a measure of average blood sugar over about three months)";
  assert.equal(explainTerms("HbA1c: lower."), `${expanded}: lower.`);
  assert.equal(explainTerms("HbA1c and HbA1c."), `${expanded} and ${expanded}.`);
  assert.equal(explainTerms("xHbA1c HbA1cs HbA1c2"), "xHbA1c HbA1cs HbA1c2");
  assert.equal(explainTerms("(HbA1c)"), `(${expanded})`);
  assert.equal(explainTerms("no term"), "no term");
});
