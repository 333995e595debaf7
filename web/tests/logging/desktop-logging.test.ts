import assert from "node:assert/strict";
import { afterEach, describe, test } from "node:test";

import { createDesktopLogging } from "../../src/logging";
import { installFakeBridge, type Call } from "../fake-bridge";
import { locked, off } from "./fixtures";

const clock = { current: () => null, setEnabled: async () => true };

afterEach(() => {
  document.body.replaceChildren();
});

// The tracker commands of the fake bridge answer from `answers` in turn; the event commands
// answer null.
function bridgeAnswering(...answers: unknown[]) {
  const bridge = installFakeBridge(async (call: Call) => {
    if (call.cmd.startsWith("event:")) return null;
    const next = answers.shift();
    if (typeof next === "object" && next !== null && "reject" in next) throw next.reject;
    return next;
  });
  const requests = () =>
    bridge.calls.filter((call) => call.cmd === "logging_request").map((call) => JSON.parse((call.args as { request: string }).request));
  return { bridge, requests };
}

describe("createDesktopLogging", () => {
  test("marks the body and listens to logging-invalidated before it answers", async () => {
    const { bridge } = bridgeAnswering();
    await createDesktopLogging(clock);
    assert.ok(document.body.classList.contains("desktop-logging"));
    assert.deepEqual(bridge.calls, [{ cmd: "event:listen", args: { event: "logging-invalidated" } }]);
  });

  const resets: Array<[string, unknown, boolean]> = [
    ["off", off(1), true],
    ["locked", locked(1), false],
    ["malformed", { state: "off" }, false],
    ["unavailable", { reject: "unavailable" }, false],
  ];
  for (const [name, answer, expected] of resets) {
    test(`prepareReset with the tracker ${name} answers ${expected}`, async () => {
      const { requests } = bridgeAnswering(answer);
      const logging = await createDesktopLogging(clock);
      assert.equal(await logging.prepareReset(), expected);
      assert.deepEqual(requests(), [{ op: "status" }]);
    });
  }

  test("prepareUpdate locks, and answers true even when the lock fails", async () => {
    const { requests } = bridgeAnswering({ reject: "unavailable" }, { reject: "unavailable" });
    const logging = await createDesktopLogging(clock);
    assert.equal(await logging.prepareUpdate(), true);
    assert.deepEqual(requests(), [{ op: "lock" }, { op: "lock" }]);
  });

  test("prepareUpdate while a request runs answers false and sends nothing", async () => {
    let release: (value: unknown) => void = () => undefined;
    const bridge = installFakeBridge(async (call) =>
      call.cmd.startsWith("event:") ? null : new Promise((resolve) => (release = resolve)),
    );
    const logging = await createDesktopLogging(clock);
    logging.open();
    const sent = bridge.calls.length;
    assert.equal(await logging.prepareUpdate(), false);
    assert.equal(bridge.calls.length, sent);
    release(locked(1));
  });

  test("the tracker commands carry their arguments", async () => {
    const bridge = installFakeBridge(async (call) => (call.cmd === "logging_read_backup" ? "QkFDS1VQ" : null));
    const { desktopPort } = await import("../../src/logging/desktop-logging");
    await desktopPort.readBackup?.();
    await desktopPort.saveBackup?.("RVhQT1JU");
    await desktopPort.convertLegacy?.("temporary passphrase");
    await desktopPort.request({ op: "status" });
    assert.deepEqual(bridge.calls, [
      { cmd: "logging_read_backup", args: {} },
      { cmd: "logging_save_backup", args: { contents: "RVhQT1JU" } },
      { cmd: "logging_convert_legacy", args: { secret: "temporary passphrase" } },
      { cmd: "logging_request", args: { request: '{"op":"status"}' } },
    ]);
  });
});
