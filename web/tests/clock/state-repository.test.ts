import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";

import { createStateRepository, type StateRepository } from "../../src/clock";
import { installFakeBridge, type FakeBridge, type Responder } from "../fake-bridge";
import { clockDocument, ended, withHistory } from "../device-time/fixtures";

const now = 1_800_000_000_000;
const revision = "0f8fad5b-d9cb-469f-a165-70867728950e";

let bridge: FakeBridge;
let cleared: number;
let repository: StateRepository;

beforeEach(() => {
  bridge = installFakeBridge();
  cleared = 0;
  repository = createStateRepository({ now: () => now, onCleared: () => (cleared += 1) });
});

describe("stateRepository", () => {
  test("calls the three state commands with their arguments", async () => {
    bridge.respond = async () => ({ revision, data: null });
    const data = clockDocument();
    await repository.read();
    await repository.commit("empty", data);
    await repository.clear("reset-invalid-state");
    assert.deepEqual(bridge.calls, [
      { cmd: "read_state", args: {} },
      { cmd: "commit_state", args: { expected: "empty", data } },
      { cmd: "clear_state", args: { expected: "reset-invalid-state" } },
    ]);
  });

  const answers: Array<[string, Responder, unknown]> = [
    ["a snapshot without a document", async () => ({ revision: "empty", data: null }), { ok: true, value: { revision: "empty", data: null } }],
    ["a snapshot with a document", async () => ({ revision, data: clockDocument() }), { ok: true, value: { revision, data: clockDocument() } }],
    ["a revision that is not text", async () => ({ revision: 7, data: null }), { ok: false, reason: "invalid-data" }],
    ["a document the page refuses", async () => ({ revision, data: { schemaVersion: 1 } }), { ok: false, reason: "invalid-data" }],
    [
      "a document with a session after now",
      async () => ({ revision, data: withHistory([ended(1, now - 10, now + 1)]) }),
      { ok: false, reason: "invalid-data" },
    ],
    ["a snapshot without its data key", async () => ({ revision }), { ok: false, reason: "invalid-data" }],
    ["an answer that is not an object", async () => "ok", { ok: false, reason: "failed" }],
    ["the code conflict", () => Promise.reject(new Error("conflict")), { ok: false, reason: "conflict" }],
    ["the code unavailable", () => Promise.reject(new Error("unavailable")), { ok: false, reason: "unavailable" }],
    ["the code denied", () => Promise.reject(new Error("denied")), { ok: false, reason: "denied" }],
    ["a code of another command", () => Promise.reject(new Error("locked")), { ok: false, reason: "failed" }],
    ["the framework's refusal", () => Promise.reject(new Error("Command read_state not allowed")), { ok: false, reason: "failed" }],
  ];
  for (const [what, respond, expected] of answers) {
    test(`${what} reads as ${JSON.stringify(expected).slice(0, 40)}`, async () => {
      bridge.respond = respond;
      assert.deepEqual(await repository.read(), expected);
    });
  }

  test("a successful clear resets the page's desktop options, a failed one does not", async () => {
    bridge.respond = () => Promise.reject(new Error("conflict"));
    await repository.clear(revision);
    assert.equal(cleared, 0);
    bridge.respond = async () => ({ revision, data: null });
    await repository.clear(revision);
    assert.equal(cleared, 1);
  });
});
