import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";

import { ChimePlayer, startTimeoutMs } from "../../src/chimes";
import type { Sound } from "../../src/device-time";
import { FakeContext } from "./fake-audio";

let context: FakeContext;
let created: number;
let delays: number[];
// Settles the start timeout at once, so a context that never starts is answered without waiting.
let releaseDelay: () => void;

function player(createContext = (): ReturnType<FakeContext["asContext"]> => context.asContext()): ChimePlayer {
  return new ChimePlayer({
    createContext: () => {
      created += 1;
      return createContext();
    },
    delay: (ms) => {
      delays.push(ms);
      return new Promise((resolve) => {
        releaseDelay = resolve;
      });
    },
  });
}

async function enabled(): Promise<ChimePlayer> {
  const chimes = player();
  assert.deepEqual(await chimes.enable(), { ok: true, value: undefined });
  return chimes;
}

beforeEach(() => {
  context = new FakeContext();
  created = 0;
  delays = [];
  releaseDelay = () => undefined;
});

describe("enable", () => {
  test("starts the context once and reports it ready", async () => {
    const chimes = await enabled();
    assert.equal(chimes.ready, true);
    await chimes.enable();
    assert.equal(created, 1);
  });

  test("answers denied when the context never starts within the limit", async () => {
    context.resumeMode = "hang";
    const chimes = player();
    const answer = chimes.enable();
    await new Promise((resolve) => setImmediate(resolve));
    assert.deepEqual(delays, [startTimeoutMs]);
    assert.equal(startTimeoutMs, 1500);
    releaseDelay();
    assert.deepEqual(await answer, { ok: false, reason: "denied" });
    assert.equal(chimes.ready, false);
  });

  test("answers denied when the context resumed but is not running", async () => {
    const chimes = player(() => {
      const stuck = context.asContext();
      context.resume = async () => undefined;
      return stuck;
    });
    assert.deepEqual(await chimes.enable(), { ok: false, reason: "denied" });
  });

  const failures: Array<[string, () => ChimePlayer]> = [
    [
      "creating the context raises",
      () =>
        player(() => {
          throw new Error("NotSupportedError");
        }),
    ],
    [
      "resuming rejects",
      () => {
        context.resumeMode = "reject";
        return player();
      },
    ],
  ];
  for (const [what, make] of failures) {
    test(`answers unavailable when ${what}`, async () => {
      assert.deepEqual(await make().enable(), { ok: false, reason: "unavailable" });
    });
  }
});

describe("preview", () => {
  test("before any enable answers denied and builds nothing", () => {
    const chimes = player();
    assert.deepEqual(chimes.preview("soft-bell", 0.5), { ok: false, reason: "denied" });
    assert.equal(created, 0);
  });

  const tones: Array<[string, number[]]> = [
    ["gentle-rise", [392, 493.88, 587.33]],
    ["gentle-fall", [587.33, 493.88, 392]],
    ["soft-bell", [523.25, 659.25, 523.25]],
    ["unknown-tone", [523.25, 659.25, 523.25]],
  ];
  for (const [tone, frequencies] of tones) {
    test(`${tone} plays its three notes in order`, async () => {
      (await enabled()).preview(tone, 0.5);
      assert.deepEqual(
        context.oscillators.map((oscillator) => oscillator.frequency.calls[0]?.value),
        frequencies,
      );
    });
  }

  const volumes: Array<[number, number]> = [
    [0, 0.00001],
    [0.5, 0.08],
    [1, 0.16],
    [1.7, 0.16],
    [-1, 0.00001],
  ];
  for (const [volume, peak] of volumes) {
    test(`volume ${volume} peaks at ${peak}`, async () => {
      (await enabled()).preview("soft-bell", volume);
      for (const gain of context.gains) assert.ok(Math.abs((gain.gain.calls[1]?.value ?? NaN) - peak) < 1e-12);
    });
  }

  test("shapes every note with the envelope, from the context's current time", async () => {
    (await enabled()).preview("gentle-rise", 1);
    const t0 = context.currentTime;
    context.oscillators.forEach((oscillator, k) => {
      const start = t0 + k * 0.28;
      const gain = context.gains[k]!;
      assert.equal(oscillator.type, "sine");
      assert.equal(oscillator.startedAt, start);
      assert.deepEqual(oscillator.stoppedAt, [start + 0.9]);
      assert.deepEqual(gain.gain.calls, [
        { method: "set", value: 0, at: start },
        { method: "linear", value: 0.16, at: start + 0.05 },
        { method: "exponential", value: 0.00001, at: start + 0.85 },
      ]);
      assert.deepEqual(oscillator.connections, [gain]);
      assert.deepEqual(gain.connections, [context.destination]);
    });
    // The last note ends 1.46 s after the chime starts.
    assert.ok(Math.abs(context.oscillators[2]!.stoppedAt[0]! - t0 - 1.46) < 1e-9);
  });

  test("stops the chime that is sounding before starting the next", async () => {
    const chimes = await enabled();
    chimes.preview("soft-bell", 0.5);
    const first = context.oscillators.slice();
    first[1]!.failStop = true;
    chimes.preview("gentle-fall", 0.5);
    assert.deepEqual(
      first.map((oscillator) => oscillator.stoppedAt.length),
      [2, 1, 2],
    );
  });
});

describe("play and stop", () => {
  const sound: Sound = {
    enabled: true,
    volume: 0.3,
    eatingStartTone: "gentle-fall",
    fastingStartTone: "gentle-rise",
    quietHours: null,
  };
  const kinds: Array<[string, number]> = [
    ["eating-start", 587.33],
    ["eating-ending", 523.25],
    ["fasting-start", 392],
  ];
  for (const [kind, firstFrequency] of kinds) {
    test(`${kind} plays its tone at the chosen volume`, async () => {
      (await enabled()).play({ kind: kind as "eating-start" }, sound);
      assert.equal(context.oscillators[0]?.frequency.calls[0]?.value, firstFrequency);
      assert.ok(Math.abs(context.gains[0]!.gain.calls[1]!.value - 0.048) < 1e-12);
    });
  }

  test("an ended note leaves the set and disconnects itself and its gain", async () => {
    const chimes = await enabled();
    chimes.preview("soft-bell", 0.5);
    const [oscillator] = context.oscillators;
    oscillator!.dispatchEvent(new Event("ended"));
    assert.equal(oscillator!.disconnected, true);
    assert.equal(context.gains[0]!.disconnected, true);
    chimes.stop();
    // Only the two notes still sounding were stopped again.
    assert.deepEqual(
      context.oscillators.map((node) => node.stoppedAt.length),
      [1, 2, 2],
    );
  });
});
