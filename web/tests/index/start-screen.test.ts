import assert from "node:assert/strict";
import { beforeEach, test } from "node:test";

import { mountStartScreen } from "../../src/index/start-screen";
import { installFakeBridge, type Responder } from "../fake-bridge";

beforeEach(() => {
  document.body.replaceChildren();
  delete document.documentElement.dataset.ready;
});

async function mount(respond: Responder): Promise<HTMLElement> {
  installFakeBridge(respond);
  const root = document.createElement("div");
  root.id = "app";
  document.body.append(root);
  await mountStartScreen(root);
  return root;
}

test("shows the brand and the system time zone, then marks the page ready", async () => {
  const root = await mount(async ({ cmd }) => (cmd === "system_time_zone" ? "Europe/Berlin" : null));
  const main = root.querySelector("main#main");
  assert.ok(main);
  assert.equal(main.querySelector("h1")?.textContent, "Nimbrel");
  assert.equal(main.querySelector("p")?.textContent, "System time zone: Europe/Berlin");
  assert.equal(document.documentElement.dataset.ready, "true");
});

const failures: Array<[string, Responder]> = [
  ["refused with a code", () => Promise.reject(new Error("unavailable"))],
  ["refused by the desktop layer", () => Promise.reject(new Error("Command system_time_zone not allowed"))],
  ["answered with an empty name", async () => ""],
  ["answered with a non-text", async () => ({ zone: "UTC" })],
];
for (const [what, respond] of failures) {
  test(`words a zone that was ${what}, and still marks the page ready`, async () => {
    const root = await mount(respond);
    assert.equal(root.querySelector("p")?.textContent, "The system time zone is unavailable.");
    assert.equal(document.documentElement.dataset.ready, "true");
  });
}
