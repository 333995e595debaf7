import assert from "node:assert/strict";
import { test } from "node:test";

import { formatMinutes } from "../../src/dom";

const cases: Array<[number, string]> = [
  [0, "0m"],
  [0.5, "0m"],
  [1, "1m"],
  [45, "45m"],
  [59.9, "59m"],
  [60, "1h"],
  [90, "1h 30m"],
  [600, "10h"],
  [1439, "23h 59m"],
  [1440, "24h"],
  [1441, "24h 1m"],
];

test("formatMinutes", () => {
  for (const [minutes, text] of cases) assert.equal(formatMinutes(minutes), text, `${minutes} minutes`);
});
