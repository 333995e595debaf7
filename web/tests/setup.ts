// Gives every test file a browser-like global scope on happy-dom before the page modules load.
import { register } from "node:module";

import { Window } from "happy-dom";

// "?raw" imports read as the bundler reads them.
register("./raw-import-hooks.mjs", import.meta.url);

const browser = new Window({ url: "https://localhost/" });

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
for (const [name, value] of Object.entries(globals)) {
  Object.defineProperty(globalThis, name, { value, configurable: true, writable: true });
}
