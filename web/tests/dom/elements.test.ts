import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { makeButton, makeElement, makeField, makeInput, makeParagraph, makeSelect } from "../../src/dom";

describe("makeElement", () => {
  const cases: Array<[string, string, string, string | null, string]> = [
    ["neither class nor text", "", "", null, ""],
    ["an empty class and a text", "", "Hello", null, "Hello"],
    ["a class and no text", "muted", "", "muted", ""],
    ["a class and a text", "card", "Hi", "card", "Hi"],
  ];
  for (const [what, className, text, classAttribute, content] of cases) {
    test(`with ${what}`, () => {
      const element = makeElement("p", className, text);
      assert.equal(element.tagName, "P");
      assert.equal(element.getAttribute("class"), classAttribute);
      assert.equal(element.textContent, content);
      assert.equal(element.childNodes.length, content === "" ? 0 : 1);
      assert.equal(element.isConnected, false);
    });
  }

  test("takes markup in a text as plain text", () => {
    const element = makeElement("div", "", "<b>bold</b>");
    assert.equal(element.children.length, 0);
    assert.equal(element.textContent, "<b>bold</b>");
  });
});

test("makeButton is a plain button with its label, class and handler", () => {
  let clicks = 0;
  const button = makeButton("Save", () => clicks++);
  assert.equal(button.type, "button");
  assert.equal(button.className, "button");
  assert.equal(button.textContent, "Save");
  button.click();
  assert.equal(clicks, 1);
  assert.equal(makeButton("×", () => undefined, "icon-button").className, "icon-button");
});

describe("makeField", () => {
  test("nests the label text and the control, without a hint", () => {
    const control = makeInput("text");
    const field = makeField("Name", control);
    assert.equal(field.tagName, "LABEL");
    assert.equal(field.className, "field");
    assert.equal(field.hasAttribute("for"), false);
    assert.deepEqual(
      [...field.children].map((child) => [child.tagName, child.className, child.textContent]),
      [
        ["SPAN", "field-label", "Name"],
        ["INPUT", "", ""],
      ],
    );
    assert.equal(field.children[1], control);
  });

  test("puts the hint last", () => {
    const field = makeField("Volume", makeInput("range"), "From 0 to 1");
    const hint = field.lastElementChild;
    assert.equal(hint?.tagName, "SMALL");
    assert.equal(hint?.className, "muted");
    assert.equal(hint?.textContent, "From 0 to 1");
  });
});

test("makeInput sets the type before the value", () => {
  const time = makeInput("time", "08:30");
  assert.equal(time.type, "time");
  assert.equal(time.value, "08:30");
  assert.equal(makeInput("password").value, "");
  // Only a value set after the type goes through that type's cleaning.
  assert.equal(makeInput("time", "8:30").value, "");
  assert.equal(makeInput("range", "150").value, "100");
});

describe("makeSelect", () => {
  const options: Array<[string, string]> = [
    ["system", "System"],
    ["12-hour", "12-hour"],
    ["24-hour", "24-hour"],
  ];

  test("lists the pairs in order and selects the given value", () => {
    const select = makeSelect(options, "24-hour");
    assert.deepEqual(
      [...select.options].map((option) => [option.value, option.textContent]),
      options,
    );
    assert.equal(select.value, "24-hour");
    assert.equal(select.selectedIndex, 2);
  });

  test("leaves no option selected when the value matches no pair", () => {
    const select = makeSelect(options, "48-hour");
    assert.equal(select.selectedIndex, -1);
    assert.equal([...select.options].some((option) => option.selected), false);
  });
});

test("makeParagraph is muted unless told otherwise", () => {
  const muted = makeParagraph("Saved.");
  assert.equal(muted.tagName, "P");
  assert.equal(muted.className, "muted");
  assert.equal(muted.textContent, "Saved.");
  assert.equal(makeParagraph("Oops", "error").className, "error");
});
