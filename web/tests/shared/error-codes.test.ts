import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

import { errorCodes, knownErrorCode } from "../../src/shared";

test("the page knows exactly the codes the backend answers with", () => {
  const header = readFileSync(new URL("../../../src/common/error_code.hpp", import.meta.url), "utf8");
  const backendCodes = [...header.matchAll(/case Code::\w+:\s*return "([^"]+)";/g)].map((match) => match[1]);
  assert.deepEqual([...errorCodes].sort(), backendCodes.sort());
});

test("a rejection that is no known code reads as failed", () => {
  const cases: Array<[unknown, string]> = [
    ["conflict", "conflict"],
    ["install-failed", "install-failed"],
    ["failed", "failed"],
    ["Command read_state not allowed", "failed"],
    ["Conflict", "failed"],
    ["", "failed"],
    [new Error("conflict"), "failed"],
    [undefined, "failed"],
  ];
  for (const [rejection, expected] of cases) assert.equal(knownErrorCode(rejection), expected, String(rejection));
});
