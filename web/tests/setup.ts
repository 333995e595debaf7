// Gives every test file a browser-like global scope on happy-dom before the page modules load.
import { webcrypto } from "node:crypto";
import { register } from "node:module";

import { Window } from "happy-dom";

import { browserSelectors } from "./browser-selectors";

// "?raw" imports read as the bundler reads them.
register("./raw-import-hooks.mjs", import.meta.url);

// The page never loads scripts through the DOM; happy-dom releases before 20 would run such a
// script with Node's powers, so that stays off as it is by default from 20 on.
const browser = new Window({
  url: "https://localhost/",
  settings: { disableJavaScriptEvaluation: true, disableJavaScriptFileLoading: true },
});
browserSelectors(browser);

// The globals the page modules and the tests name; Node's own Event would not reach happy-dom's
// elements.
const globals = {
  window: browser,
  document: browser.document,
  HTMLElement: browser.HTMLElement,
  Event: browser.Event,
  // Node's own EventTarget refuses happy-dom's events.
  EventTarget: browser.EventTarget,
  MouseEvent: browser.MouseEvent,
  KeyboardEvent: browser.KeyboardEvent,
  CustomEvent: browser.CustomEvent,
};
// Browsers (and Node from 19 on) have a global Web Crypto; Node 18 only has it in node:crypto.
if (globalThis.crypto === undefined) Object.assign(globals, { crypto: webcrypto });
for (const [name, value] of Object.entries(globals)) {
  Object.defineProperty(globalThis, name, { value, configurable: true, writable: true });
}
