import assert from "node:assert/strict";
import { test } from "node:test";

// The page's security policy refuses code compiled from text; validation must never ask for it.
test("validating a document never compiles code from text", async () => {
  const original = globalThis.Function;
  const attempts: unknown[][] = [];
  globalThis.Function = new Proxy(original, {
    construct(_target, args) {
      attempts.push(args);
      throw new EvalError("refused by the security policy");
    },
    apply(_target, _this, args) {
      attempts.push(args);
      throw new EvalError("refused by the security policy");
    },
  });
  try {
    const { validateState } = await import("../../src/device-time");
    const { clockDocument } = await import("./fixtures");
    assert.equal(validateState(clockDocument(), 1_800_000_000_000).ok, true);
  } finally {
    globalThis.Function = original;
  }
  assert.deepEqual(attempts, []);
});
