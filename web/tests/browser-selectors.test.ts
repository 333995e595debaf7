// The test runs' DOM answers the selectors the page relies on as WebKit does.
import assert from "node:assert/strict";
import { afterEach, test } from "node:test";

afterEach(() => {
  document.body.replaceChildren();
});

function build(): HTMLElement {
  const outer = document.createElement("section");
  const details = document.createElement("details");
  const summary = document.createElement("summary");
  summary.textContent = "own";
  const inner = document.createElement("details");
  const innerSummary = document.createElement("summary");
  innerSummary.textContent = "nested";
  inner.append(innerSummary);
  details.append(summary, inner);
  const note = document.createElement("p");
  note.textContent = "note";
  outer.append(details, note);
  document.body.append(outer);
  return outer;
}

test(":scope names the element queried from", () => {
  const outer = build();
  const details = outer.querySelector("details")!;
  assert.equal(details.querySelector(":scope > summary")?.textContent, "own");
  assert.deepEqual([...details.querySelectorAll(":scope summary")].map((s) => s.textContent), ["own", "nested"]);
  assert.deepEqual([...outer.querySelectorAll(":scope > details > summary, :scope > p")].map((e) => e.textContent), ["own", "note"]);
  assert.equal(outer.querySelector(":scope > summary"), null);
  assert.equal(outer.querySelector("[data-test-scope]"), null, "the query leaves no mark");
});

test("a selector list's first match is the first in document order", () => {
  const main = document.createElement("main");
  main.id = "main";
  const edit = document.createElement("button");
  edit.dataset.action = "edit";
  main.append(edit);
  document.body.append(main);
  assert.equal(document.querySelector('[data-action="edit"], #main'), main);
  assert.equal(document.body.querySelector('[data-action="edit"], #main'), main);
  assert.equal(document.querySelector("#none, button"), edit);
});
