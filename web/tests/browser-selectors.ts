// happy-dom 16, the last release that runs on Node 18, answers two kinds of selector unlike
// browsers, and the page relies on both as WebKit answers them: ":scope" (the element queried
// from) is unknown to it, and querySelector gives a selector list's first match in the list's
// order instead of the document's. Both are given here the browser's way, for the test runs only.
import type { Window } from "happy-dom";

// Marks the element queried from while a ":scope" query runs. A MutationObserver watching
// attributes under it would see the mark come and go.
const scopeMark = "data-test-scope";

type Queries = {
  querySelector(selector: string): unknown;
  querySelectorAll(selector: string): ArrayLike<unknown>;
};

// The prototype that defines the queries of `node`'s kind (happy-dom gives each window subclasses).
function queriesOf(node: object): Queries {
  let prototype: object | null = Object.getPrototypeOf(node) as object | null;
  while (prototype !== null && !Object.prototype.hasOwnProperty.call(prototype, "querySelector")) {
    prototype = Object.getPrototypeOf(prototype) as object | null;
  }
  if (prototype === null) throw new Error("no querySelector on this node");
  return prototype as Queries;
}

export function browserSelectors(window: Window): void {
  const { document } = window;
  const nodes = [document.createElement("div"), document, document.createDocumentFragment()];
  for (const queries of new Set(nodes.map(queriesOf))) {
    const all = queries.querySelectorAll;
    const scoped = function (this: unknown, selector: string): ArrayLike<unknown> {
      if (!selector.includes(":scope") || !(this instanceof window.Element)) return all.call(this, selector);
      this.setAttribute(scopeMark, "");
      try {
        return all.call(this, selector.replaceAll(":scope", `[${scopeMark}]`));
      } finally {
        this.removeAttribute(scopeMark);
      }
    };
    queries.querySelectorAll = scoped;
    queries.querySelector = function (this: unknown, selector: string): unknown {
      return scoped.call(this, selector)[0] ?? null;
    };
  }
}
