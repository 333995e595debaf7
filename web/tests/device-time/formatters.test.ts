import assert from "node:assert/strict";
import { test } from "node:test";

import { dateTimeFormat } from "../../src/device-time";

test("a formatter is built once per locale and options", () => {
  const options = { timeZone: "Asia/Tokyo", hour: "2-digit", minute: "2-digit", hourCycle: "h23" } as const;
  const first = dateTimeFormat("en-GB", options);
  assert.equal(dateTimeFormat("en-GB", { ...options }), first);
  assert.notEqual(dateTimeFormat("en-GB", { ...options, timeZone: "Europe/Berlin" }), first);
  assert.notEqual(dateTimeFormat(undefined, options), first);
  assert.equal(first.format(Date.UTC(2026, 0, 1, 0, 5)), "09:05");
});

test("options the platform refuses still throw, every time", () => {
  for (let attempt = 0; attempt < 2; attempt += 1) {
    assert.throws(() => dateTimeFormat(undefined, { timeZone: "Not/A_Zone" }), RangeError);
  }
});

test("a stream of new zones is not kept for ever", () => {
  const first = dateTimeFormat(undefined, { timeZone: "UTC" });
  for (const zone of Intl.supportedValuesOf("timeZone").slice(0, 40)) dateTimeFormat(undefined, { timeZone: zone });
  assert.notEqual(dateTimeFormat(undefined, { timeZone: "UTC" }), first);
});
