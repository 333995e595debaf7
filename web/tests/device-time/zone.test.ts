import assert from "node:assert/strict";
import { afterEach, describe, test } from "node:test";

import {
  defaultPreferences,
  deviceTimeZone,
  forgetDeviceTimeZone,
  storableTimeZone,
  withLastKnownTimeZone,
} from "../../src/device-time";

const resolvedOptions = Intl.DateTimeFormat.prototype.resolvedOptions;
const PlatformFormat = Intl.DateTimeFormat;
const timezoneOffset = Date.prototype.getTimezoneOffset;

function reportZone(zone: string | undefined): void {
  Intl.DateTimeFormat.prototype.resolvedOptions = function () {
    return { ...resolvedOptions.call(this), timeZone: zone as string };
  };
}

afterEach(() => {
  Intl.DateTimeFormat.prototype.resolvedOptions = resolvedOptions;
  Intl.DateTimeFormat = PlatformFormat;
  Date.prototype.getTimezoneOffset = timezoneOffset;
});

describe("deviceTimeZone", () => {
  const cases: Array<[string | undefined, string]> = [
    ["Europe/Berlin", "Europe/Berlin"],
    ["-00:00", "UTC"],
    ["+00:00", "UTC"],
    // Answered unvalidated: the clock status turns an unusable zone into "time-unavailable".
    ["+01:00", "+01:00"],
    // What ICU answers when the system names a zone it does not know.
    ["Etc/Unknown", "Etc/Unknown"],
    [undefined, ""],
  ];
  for (const [reported, expected] of cases) {
    test(`a platform reporting ${reported ?? "no zone"} answers ${expected || "an empty zone"}`, () => {
      reportZone(reported);
      forgetDeviceTimeZone();
      assert.equal(deviceTimeZone(), expected);
    });
  }
});

describe("reading the device zone every second", () => {
  // Counts the formatters built; the platform's own does the work.
  function countBuilds(): { count: number } {
    const builds = { count: 0 };
    Intl.DateTimeFormat = new Proxy(PlatformFormat, {
      construct(target, args: ConstructorParameters<typeof Intl.DateTimeFormat>) {
        builds.count += 1;
        return new target(...args);
      },
    });
    return builds;
  }

  test("builds no formatter and asks none while the local offset stays", () => {
    deviceTimeZone();
    const builds = countBuilds();
    let asked = 0;
    Intl.DateTimeFormat.prototype.resolvedOptions = function () {
      asked += 1;
      return resolvedOptions.call(this);
    };
    for (let second = 0; second < 5; second += 1) deviceTimeZone();
    assert.deepEqual([builds.count, asked], [0, 0]);
  });

  test("a new local offset reads the zone from a new formatter", () => {
    deviceTimeZone();
    const builds = countBuilds();
    const offset = new Date().getTimezoneOffset();
    Date.prototype.getTimezoneOffset = () => offset + 60;
    reportZone("Atlantic/Azores");
    assert.equal(deviceTimeZone(), "Atlantic/Azores");
    deviceTimeZone();
    assert.equal(builds.count, 1);
  });

  test("a zone with the same offset is read once the system reports it", () => {
    // Each formatter knows the zone the platform had when it was built, as ICU's do.
    let platformZone = "Europe/Berlin";
    Intl.DateTimeFormat = new Proxy(PlatformFormat, {
      construct(target, args: ConstructorParameters<typeof Intl.DateTimeFormat>) {
        const formatter = new target(...args);
        const zone = platformZone;
        formatter.resolvedOptions = () => ({ ...resolvedOptions.call(formatter), timeZone: zone });
        return formatter;
      },
    });
    forgetDeviceTimeZone();
    assert.equal(deviceTimeZone(), "Europe/Berlin");
    platformZone = "Europe/Paris";
    assert.equal(deviceTimeZone(), "Europe/Berlin");
    forgetDeviceTimeZone();
    assert.equal(deviceTimeZone(), "Europe/Paris");
  });
});

describe("the device zone in stored preferences", () => {
  const cases: Array<[string, string | null]> = [
    ["Asia/Tokyo", "Asia/Tokyo"],
    ["+01:00", null],
    ["", null],
    ["Etc/Unknown", null],
    ["Mars/Olympus_Mons", null],
  ];
  for (const [zone, stored] of cases) {
    test(`${zone || "an empty zone"} is ${stored === null ? "not stored" : "stored"}`, () => {
      assert.equal(storableTimeZone(zone), stored);
      const before = { ...defaultPreferences(), lastKnownTimeZone: "Europe/Berlin" };
      assert.equal(withLastKnownTimeZone(before, zone).lastKnownTimeZone, stored ?? "Europe/Berlin");
      assert.equal(before.lastKnownTimeZone, "Europe/Berlin");
    });
  }

  test("defaultPreferences answers a new object every time", () => {
    const first = defaultPreferences();
    first.sound.volume = 1;
    assert.equal(defaultPreferences().sound.volume, 0.2);
  });
});
