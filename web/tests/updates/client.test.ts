import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { createUpdaterClient } from "../../src/updates/client";
import { found, installFakeBackend, snapshot, token } from "./fake-backend";

const allowed = async () => true;

describe("the updater client", () => {
  test("starts from the backend's status and listens to its state events", async () => {
    const backend = installFakeBackend(snapshot({ phase: "current" }));
    const client = await createUpdaterClient(allowed);
    assert.deepEqual(backend.requests, [{ op: "status" }]);
    assert.deepEqual(client.snapshot(), snapshot({ phase: "current" }));
  });

  const refusals: Array<[string, () => Promise<unknown>, string]> = [
    ["a rejected status", async () => Promise.reject(new Error("failed")), "failed"],
    ["a status of another shape", async () => ({ ...snapshot(), phase: "paused" }), "invalid-response"],
  ];
  for (const [what, respond, rejection] of refusals) {
    test(`is not made after ${what}`, async () => {
      const backend = installFakeBackend();
      backend.respond = respond;
      await assert.rejects(createUpdaterClient(allowed), (error) => error === rejection);
    });
  }

  test("each well-formed event replaces the snapshot and tells every listener; others change nothing", async () => {
    const backend = installFakeBackend();
    const client = await createUpdaterClient(allowed);
    let told = 0;
    const unsubscribe = client.subscribe(() => (told += 1));
    backend.emit(snapshot({ phase: "checking" }));
    assert.equal(client.snapshot().phase, "checking");
    for (const payload of [null, "idle", { ...snapshot(), extra: 1 }, snapshot({ downloaded: -1 }), { phase: "idle" }]) {
      backend.emit(payload);
    }
    assert.equal(client.snapshot().phase, "checking");
    assert.equal(told, 1);
    unsubscribe();
    backend.emit(snapshot());
    assert.equal(told, 1);
  });

  test("a request's answer replaces the snapshot; a rejection passes through and keeps it", async () => {
    const backend = installFakeBackend();
    const client = await createUpdaterClient(allowed);
    let told = 0;
    client.subscribe(() => (told += 1));
    backend.state = found();
    await client.request({ op: "check" });
    assert.deepEqual(client.snapshot(), found());
    backend.respond = async () => Promise.reject(new Error("busy"));
    await assert.rejects(client.request({ op: "check" }), (error) => error === "busy");
    backend.respond = async () => ({ phase: "ready" });
    await assert.rejects(client.request({ op: "download", token }), (error) => error === "invalid-response");
    assert.deepEqual(client.snapshot(), found());
    assert.equal(told, 1);
  });

  test("an install is refused with save-first, sending nothing, when the page cannot prepare", async () => {
    const backend = installFakeBackend(snapshot({ phase: "ready", token }));
    let allow = false;
    const client = await createUpdaterClient(async () => allow);
    await assert.rejects(client.request({ op: "install", token }), (error) => error === "save-first");
    assert.deepEqual(backend.requests, [{ op: "status" }]);
    allow = true;
    await client.request({ op: "install", token });
    assert.deepEqual(backend.requests.at(-1), { op: "install", token });
  });

  test("only an install asks the page to prepare", async () => {
    installFakeBackend();
    let asked = 0;
    const client = await createUpdaterClient(async () => {
      asked += 1;
      return false;
    });
    await client.request({ op: "check" });
    await client.request({ op: "cancel" });
    assert.equal(asked, 0);
  });
});
