import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";

import { invoke, listen, type NativeEvent } from "../../src/dom";
import { sharedFacts } from "../../src/shared";
import { installFakeBridge, uninstallFakeBridge, type FakeBridge } from "../fake-bridge";

let bridge: FakeBridge;

beforeEach(() => {
  bridge = installFakeBridge();
});

async function rejection(promise: Promise<unknown>): Promise<unknown> {
  try {
    await promise;
  } catch (error) {
    return error;
  }
  assert.fail("expected a rejection");
}

function dispatch(name: string, payload: unknown): void {
  window.__nimbrelEvents?.dispatch(name, payload);
}

describe("invoke", () => {
  test("sends the command with its arguments and resolves with the answer", async () => {
    bridge.respond = async () => ({ revision: "empty", data: null });
    assert.deepEqual(await invoke("read_state"), { revision: "empty", data: null });
    assert.deepEqual(await invoke("commit_state", { expected: "empty" }), { revision: "empty", data: null });
    assert.deepEqual(bridge.calls, [
      { cmd: "read_state", args: {} },
      { cmd: "commit_state", args: { expected: "empty" } },
    ]);
    assert.deepEqual(bridge.texts, ["{}", '{"expected":"empty"}']);
  });

  test("holds the answer with the keys in the order the backend wrote them", async () => {
    uninstallFakeBridge();
    const { callEvent, answerEvent } = sharedFacts.bridge;
    const answerText = (event: Event) => {
      event.preventDefault();
      const { id } = (event as CustomEvent<{ id: number }>).detail;
      // A stray answer for a call never made changes nothing.
      document.dispatchEvent(new CustomEvent(answerEvent, { detail: { id: id + 1000, ok: false, error: "stray" } }));
      const value = '{"revision":"r","data":{"eatingEnd":"20:00","eatingStart":"12:00","schemaVersion":1}}';
      document.dispatchEvent(new CustomEvent(answerEvent, { detail: { id, ok: true, value } }));
    };
    document.addEventListener(callEvent, answerText);
    try {
      const answer = (await invoke("read_state")) as { data: object };
      assert.deepEqual(Object.keys(answer), ["revision", "data"]);
      assert.deepEqual(Object.keys(answer.data), ["eatingEnd", "eatingStart", "schemaVersion"]);
    } finally {
      document.removeEventListener(callEvent, answerText);
    }
  });

  test("rejects arguments that have no JSON text without calling", async () => {
    assert.equal(typeof (await rejection(invoke("commit_state", { data: 1n }))), "string");
    assert.deepEqual(bridge.calls, []);
  });

  const refusals: Array<[string, () => Promise<unknown>, string]> = [
    ["an error code", () => Promise.reject(new Error("conflict")), "conflict"],
    ["the desktop layer's refusal text", () => Promise.reject(new Error("Command logging_share_card not allowed")), "Command logging_share_card not allowed"],
    ["a bare string", () => Promise.reject("unavailable"), "unavailable"],
    [
      "a handler that throws at once",
      () => {
        throw new Error("DataCloneError");
      },
      "DataCloneError",
    ],
  ];
  for (const [what, respond, code] of refusals) {
    test(`rejects with the text of ${what} as a string`, async () => {
      bridge.respond = respond;
      assert.equal(await rejection(invoke("read_state")), code);
    });
  }

  test("rejects with a string when the page runs outside the desktop layer", async () => {
    uninstallFakeBridge();
    assert.equal(await rejection(invoke("read_state")), "Command bridge unavailable.");
  });
});

describe("listen", () => {
  test("tells the desktop layer, delivers matching events and stops after unlisten", async () => {
    const seen: NativeEvent[] = [];
    const unlisten = await listen("clock-heartbeat", (event) => seen.push(event));
    assert.deepEqual(bridge.calls, [{ cmd: "event:listen", args: { event: "clock-heartbeat" } }]);

    dispatch("clock-heartbeat", "Europe/Berlin");
    dispatch("logging-invalidated", null);
    assert.deepEqual(seen, [{ event: "clock-heartbeat", payload: "Europe/Berlin" }]);

    unlisten();
    unlisten();
    dispatch("clock-heartbeat", "Asia/Tokyo");
    assert.equal(seen.length, 1);
    assert.deepEqual(bridge.calls.slice(1), [{ cmd: "event:unlisten", args: { event: "clock-heartbeat" } }]);
  });

  test("keeps each registration of the same handler apart", async () => {
    const seen: unknown[] = [];
    const handler = (event: NativeEvent): void => void seen.push(event.payload);
    const first = await listen("desktop-update-state", handler);
    const second = await listen("desktop-update-state", handler);
    dispatch("desktop-update-state", 1);
    first();
    dispatch("desktop-update-state", 2);
    second();
    dispatch("desktop-update-state", 3);
    assert.deepEqual(seen, [1, 1, 2]);
  });

  test("rejects with the code and registers nothing when the desktop layer refuses", async () => {
    bridge.respond = () => Promise.reject(new Error("failed"));
    let called = false;
    assert.equal(await rejection(listen("clock-heartbeat", () => (called = true))), "failed");
    dispatch("clock-heartbeat", "UTC");
    assert.equal(called, false);
  });

  test("a refused unlisten still removes the handler", async () => {
    let count = 0;
    const unlisten = await listen("logging-invalidated", () => count++);
    bridge.respond = () => Promise.reject(new Error("failed"));
    unlisten();
    dispatch("logging-invalidated", null);
    assert.equal(count, 0);
  });

  test("a failing handler does not keep the event from the others, and its error is raised", async () => {
    const seen: string[] = [];
    const unlistenFirst = await listen("clock-heartbeat", () => {
      throw new Error("view broke");
    });
    const unlistenSecond = await listen("clock-heartbeat", (event) => seen.push(String(event.payload)));
    assert.throws(() => dispatch("clock-heartbeat", "UTC"), /view broke/);
    assert.deepEqual(seen, ["UTC"]);
    unlistenFirst();
    unlistenSecond();
  });

  test("a handler that unlistens during dispatch does not hide the next one", async () => {
    const seen: string[] = [];
    const unlistenFirst = await listen("clock-heartbeat", () => {
      seen.push("first");
      unlistenFirst();
    });
    const unlistenSecond = await listen("clock-heartbeat", () => seen.push("second"));
    dispatch("clock-heartbeat", "UTC");
    assert.deepEqual(seen, ["first", "second"]);
    unlistenSecond();
  });
});

test("the event entry point cannot be replaced", () => {
  const hub = window.__nimbrelEvents;
  assert.equal(Reflect.set(window, "__nimbrelEvents", { dispatch: () => undefined }), false);
  assert.throws(() => {
    Object.assign(hub ?? {}, { dispatch: () => undefined });
  }, TypeError);
  assert.equal(window.__nimbrelEvents, hub);
});
