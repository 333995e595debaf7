import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { dialPoint, renderDial } from "../../src/clock-view";
import { schedule } from "../device-time/fixtures";

function near(actual: number, expected: number, what: string): void {
  assert.ok(Math.abs(actual - expected) < 1e-9, `${what}: ${actual} is not ${expected}`);
}

interface Arc {
  start: [number, number];
  radius: number;
  largeArc: string;
  sweep: string;
  end: [number, number];
}

function arc(d: string | null): Arc {
  const parts = (d ?? "").split(" ");
  assert.equal(parts.length, 11, `path data "${d}"`);
  const [m, x1, y1, a, rx, ry, rotation, largeArc, sweep, x2, y2] = parts as [string, ...string[]];
  assert.deepEqual([m, a, rotation, rx === ry], ["M", "A", "0", true]);
  return {
    start: [Number(x1), Number(y1)],
    radius: Number(rx),
    largeArc: largeArc ?? "",
    sweep: sweep ?? "",
    end: [Number(x2), Number(y2)],
  };
}

function minutes(time: string): number {
  return Number(time.slice(0, 2)) * 60 + Number(time.slice(3, 5));
}

describe("dialPoint", () => {
  const cases: Array<[string, number, [number, number]]> = [
    ["midnight at the top", 0, [240, 56]],
    ["06:00 on the right", 360, [424, 240]],
    ["12:00 at the bottom", 720, [240, 424]],
    ["18:00 on the left", 1080, [56, 240]],
    ["a full day back at the top", 1440, [240, 56]],
  ];
  for (const [what, minute, [x, y]] of cases) {
    test(what, () => {
      const [px, py] = dialPoint(minute, 184);
      near(px, x, "x");
      near(py, y, "y");
    });
  }
});

describe("the eating band", () => {
  // start, end, large-arc flag
  const cases: Array<[string, string, string, string]> = [
    ["an ordinary day of 600 minutes", "09:00", "19:00", "0"],
    ["exactly 12 hours over midnight", "20:00", "08:00", "0"],
    ["exactly 12 hours by day", "06:00", "18:00", "0"],
    ["one minute over 12 hours", "06:00", "18:01", "1"],
    ["840 minutes", "06:00", "20:00", "1"],
    ["all but one minute of the day", "00:01", "00:00", "1"],
    ["one minute", "23:59", "00:00", "0"],
    // No valid schedule has equal times; drawn anyway, it is an empty arc, not a broken one.
    ["a collapsed window", "09:00", "09:00", "0"],
  ];
  for (const [what, start, end, largeArc] of cases) {
    test(`${what}: ${start} to ${end}`, () => {
      const svg = renderDial(schedule(start, end), "12:00", "24-hour");
      const band = svg.querySelector(".dial-eating");
      const edges = [...svg.querySelectorAll(".dial-eating-edge")];
      assert.equal(edges.length, 2);
      const drawn = [band, ...edges].map((path) => arc(path?.getAttribute("d") ?? null));
      assert.deepEqual(
        drawn.map(({ radius }) => radius),
        [184, 170, 198],
      );
      for (const path of drawn) {
        assert.equal(path.largeArc, largeArc);
        assert.equal(path.sweep, "1", "always clockwise");
        const [sx, sy] = dialPoint(minutes(start), path.radius);
        const [ex, ey] = dialPoint(minutes(end), path.radius);
        near(path.start[0], sx, "start x");
        near(path.start[1], sy, "start y");
        near(path.end[0], ex, "end x");
        near(path.end[1], ey, "end y");
      }
      assert.deepEqual(
        [band?.getAttribute("fill"), band?.getAttribute("stroke-width"), band?.getAttribute("stroke-linecap")],
        ["none", "28", "butt"],
      );
    });
  }

  // Clockwise from the upper left to the lower right: the way round over the top.
  test("a window over midnight passes the top of the dial", () => {
    const band = arc(renderDial(schedule("20:00", "08:00"), "12:00", "24-hour").querySelector(".dial-eating")?.getAttribute("d") ?? null);
    assert.ok(band.start[0] < 240 && band.start[1] < 240, "20:00 is upper left");
    assert.ok(band.end[0] > 240 && band.end[1] > 240, "08:00 is lower right");
    assert.equal(band.sweep, "1");
  });
});

describe("the rest of the dial", () => {
  const svg = renderDial(schedule("09:00", "19:00"), "06:00", "24-hour");

  test("is one decorative SVG in the 480 view box, drawn in order", () => {
    assert.equal(svg.namespaceURI, "http://www.w3.org/2000/svg");
    assert.deepEqual(
      [svg.getAttribute("viewBox"), svg.getAttribute("class"), svg.getAttribute("aria-hidden")],
      ["0 0 480 480", "dial", "true"],
    );
    const order = [...svg.children].map((child) => child.getAttribute("class"));
    assert.deepEqual(order.slice(0, 4), ["dial-base", "dial-eating", "dial-eating-edge", "dial-eating-edge"]);
    assert.equal(order.at(-1), "dial-marker");
    // A label follows the tick of every third hour.
    assert.deepEqual(order.slice(4, 7), ["dial-tick", "dial-label", "dial-tick"]);
  });

  test("has 24 ticks, longer and thicker every third hour", () => {
    const ticks = [...svg.querySelectorAll(".dial-tick")];
    assert.equal(ticks.length, 24);
    ticks.forEach((tick, hour) => {
      const major = hour % 3 === 0;
      const [x, y] = dialPoint(hour * 60, major ? 218 : 213);
      near(Number(tick.getAttribute("x2")), x, `tick ${hour} x`);
      near(Number(tick.getAttribute("y2")), y, `tick ${hour} y`);
      assert.equal(tick.getAttribute("stroke-width"), major ? "2" : "1");
    });
  });

  test("puts the marker on the ring's centre line at the current minute", () => {
    const marker = svg.querySelector(".dial-marker");
    near(Number(marker?.getAttribute("cx")), 424, "cx");
    near(Number(marker?.getAttribute("cy")), 240, "cy");
    assert.deepEqual([marker?.getAttribute("r"), marker?.getAttribute("stroke-width")], ["9", "4"]);
  });
});

describe("hour labels", () => {
  const labels = (format: "12-hour" | "24-hour" | "system"): string[] =>
    [...renderDial(schedule("09:00", "19:00"), "12:00", format).querySelectorAll(".dial-label")].map(
      (label) => label.textContent ?? "",
    );

  test("label the eight hours 0 to 21 at their middle", () => {
    const svg = renderDial(schedule("09:00", "19:00"), "12:00", "24-hour");
    const texts = [...svg.querySelectorAll(".dial-label")];
    assert.equal(texts.length, 8);
    for (const text of texts) {
      assert.deepEqual([text.getAttribute("text-anchor"), text.getAttribute("dominant-baseline")], ["middle", "central"]);
    }
  });

  // Locale-independent marks of the two cycles: midnight reads 12 on a 12-hour clock, 0 on a
  // 24-hour one, and 15:00 reads 3 or 15.
  test("follow the 12-hour cycle", () => {
    const [midnight, , , , , three] = labels("12-hour");
    assert.match(midnight ?? "", /12/);
    assert.match(three ?? "", /(^|\D)3(\D|$)/);
    assert.doesNotMatch(three ?? "", /15/);
  });

  test("follow the 24-hour cycle", () => {
    const [midnight, , , , , fifteen] = labels("24-hour");
    assert.match(midnight ?? "", /^0?0(\D|$)|\D0?0(\D|$)/);
    assert.doesNotMatch(midnight ?? "", /12/);
    assert.match(fifteen ?? "", /15/);
  });

  test("use the locale's own cycle for the system format", () => {
    const cycle = new Intl.DateTimeFormat(undefined, { hour: "numeric" }).resolvedOptions().hourCycle;
    const expected = cycle === "h11" || cycle === "h12" ? labels("12-hour") : labels("24-hour");
    // h11 locales show midnight as 0 with a day period; only the cycle's family is compared.
    if (cycle !== "h11") assert.deepEqual(labels("system"), expected);
  });
});
