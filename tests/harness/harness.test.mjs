// Black-box tests of the real dispatcher through nimbrel-harness.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

import { lineProcess, programFrom } from "./line_process.mjs";

const harness = programFrom("NIMBREL_HARNESS");

// Runs one process over the given calls and answers its output lines, parsed. A call given as
// a string is sent as that exact line.
function session(calls, { env = {}, args = [] } = {}) {
  const input = calls.map((call) => (typeof call === "string" ? call : JSON.stringify(call))).join("\n") + "\n";
  const run = spawnSync(harness, args, { input, env: { ...process.env, ...env }, encoding: "utf8", timeout: 30000 });
  assert.equal(run.status, 0, run.stderr);
  return run.stdout.trim().split("\n").filter(Boolean).map((line) => JSON.parse(line));
}

// One process that takes each call as the test makes it, so a call may use an earlier answer.
function liveSession(env) {
  const app = lineProcess(harness, [], env);
  let lastLabel = 0;
  return {
    async call(cmd, args = {}, window = "main") {
      const label = ++lastLabel;
      app.send({ cmd, args, window, label });
      const answer = JSON.parse(await app.next((line) => JSON.parse(line).label === label));
      delete answer.label;
      return answer;
    },
    async close() {
      assert.equal(await app.close(), 0);
    },
  };
}

const answers = (lines) => lines.filter((line) => "label" in line);
const answerFor = (lines, label) => answers(lines).find((line) => line.label === label);

function withDataHome(body) {
  const home = mkdtempSync(join(tmpdir(), "nimbrel-harness-"));
  try {
    return body({ XDG_DATA_HOME: join(home, "data"), XDG_CONFIG_HOME: join(home, "config"), HOME: home, TZ: "Europe/Berlin" });
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

test("system_time_zone answers the zone of TZ", () => {
  withDataHome((env) => {
    const lines = session([{ cmd: "system_time_zone", label: 1 }], { env });
    assert.deepEqual(answerFor(lines, 1), { label: 1, ok: true, value: "Europe/Berlin" });
  });
});

test("the permission check refuses what the page may not call", () => {
  withDataHome((env) => {
    const lines = session(
      [
        { cmd: "logging_share_card", args: { selection: {}, save: false }, label: "card" },
        { cmd: "no_such_command", label: "unknown" },
        { cmd: "system_time_zone", window: "other", label: "window" },
        { cmd: "system_time_zone", origin: "https://example.org", label: "origin" },
      ],
      { env },
    );
    for (const label of ["card", "unknown", "window", "origin"]) {
      const answer = answerFor(lines, label);
      assert.equal(answer.ok, false, label);
      assert.match(answer.error, /not allowed/, label);
    }
  });
});

test("undecodable arguments are refused with the framework's text", () => {
  withDataHome((env) => {
    const lines = session(
      [
        { cmd: "set_desktop_options", args: { options: [true, false] }, label: "short" },
        { cmd: "set_desktop_options", args: {}, label: "missing" },
      ],
      { env },
    );
    assert.match(answerFor(lines, "short").error, /^invalid args `options` for command `set_desktop_options`: /);
    assert.equal(
      answerFor(lines, "missing").error,
      "invalid args `options` for command `set_desktop_options`: command set_desktop_options missing required key options",
    );
  });
});

test("a line the harness cannot take is refused, and the process goes on", () => {
  withDataHome((env) => {
    const lines = session(
      [
        '{"cmd":"system_time_zone","window":5,"label":"window"}',
        '{"cmd":"system_time_zone","origin":null,"label":"origin"}',
        '{"cmd":"system_time_zone","label":"twice","label":"twice"}',
        '{"cmd":"set_desktop_options","args":{"options":[true,true,false],"options":[true,true,false]},"label":"arg twice"}',
        { cmd: "system_time_zone", label: "after" },
      ],
      { env },
    );
    for (const label of ["window", "origin", "twice", "arg twice"]) {
      const answer = answerFor(lines, label);
      assert.equal(answer.ok, false, label);
      assert.match(answer.error, /^harness: /, label);
    }
    assert.deepEqual(answerFor(lines, "after"), { label: "after", ok: true, value: "Europe/Berlin" });
  });
});

test("each argument reaches the decoder as the line wrote it", () => {
  withDataHome((env) => {
    const lines = session(
      [
        '{"cmd":"set_desktop_options","args":{"options":{"background":true,"background":false,"notifications":true,"autostart":false}},"label":"repeated"}',
        '{"cmd":"set_desktop_options","args":{ "options" : [ true , false , false ] },"label":"spaced"}',
        '{"cmd":"desktop_options","label":"read"}',
      ],
      { env },
    );
    assert.match(answerFor(lines, "repeated").error, /^invalid args `options` for command `set_desktop_options`: .*duplicate key/);
    assert.equal(answerFor(lines, "spaced").ok, true, JSON.stringify(answerFor(lines, "spaced")));
    assert.deepEqual(answerFor(lines, "read").value, { background: true, notifications: false, autostart: false });
  });
});

test("an autostart entry that cannot be read is turned off, not a lasting failure", () => {
  for (const plant of [
    (path) => mkdirSync(path),
    (path) => writeFileSync(path, "\u0000 not a desktop entry [[["),
  ]) {
    withDataHome((env) => {
      const entry = join(env.XDG_CONFIG_HOME, "autostart", "app.nimbrel.desktop.desktop");
      mkdirSync(dirname(entry), { recursive: true });
      plant(entry);
      const options = { background: true, notifications: true, autostart: false };
      const lines = session(
        [
          { cmd: "desktop_options", label: "before" },
          { cmd: "set_desktop_options", args: { options }, label: "off" },
          { cmd: "desktop_options", label: "after" },
        ],
        { env },
      );
      assert.equal(answerFor(lines, "before").value.autostart, true);
      assert.deepEqual(answerFor(lines, "off"), { label: "off", ok: true, value: null });
      assert.deepEqual(answerFor(lines, "after").value, options);
      assert.equal(existsSync(entry), false);
    });
  }
});

test("desktop options survive a restart", () => {
  withDataHome((env) => {
    const options = { background: true, notifications: true, autostart: false };
    const first = session([{ cmd: "set_desktop_options", args: { options }, label: "set" }], { env });
    assert.deepEqual(answerFor(first, "set"), { label: "set", ok: true, value: null });
    const second = session([{ cmd: "desktop_options", label: "get" }], { env });
    assert.deepEqual(answerFor(second, "get").value, options);
  });
});

const clockDocument = {
  schemaVersion: 1,
  preferences: {
    schemaVersion: 1,
    lastKnownTimeZone: "Europe/Berlin",
    schedule: { schemaVersion: 1, eatingStart: "10:00", eatingEnd: "18:00", timeZonePolicy: "follow-device", enabled: true },
    display: { timeFormat: "24-hour", theme: "system" },
    sound: {
      enabled: true,
      volume: 0.5,
      eatingStartTone: "soft-bell",
      fastingStartTone: "gentle-fall",
      quietHours: { start: "22:00", end: "07:00" },
    },
    storage: { rememberSettings: true, historyEnabled: true },
  },
  sessions: [],
};

test("a committed clock document survives a restart; a stale revision conflicts", () => {
  withDataHome((env) => {
    const first = session(
      [
        { cmd: "read_state", label: "fresh" },
        { cmd: "commit_state", args: { expected: "empty", data: clockDocument }, label: "commit" },
      ],
      { env },
    );
    assert.deepEqual(answerFor(first, "fresh").value, { revision: "empty", data: null });
    const committed = answerFor(first, "commit");
    assert.equal(committed.ok, true, JSON.stringify(committed));
    assert.match(committed.value.revision, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);

    const second = session(
      [
        { cmd: "read_state", label: "read" },
        { cmd: "commit_state", args: { expected: "empty", data: clockDocument }, label: "stale" },
      ],
      { env },
    );
    assert.deepEqual(answerFor(second, "read").value, committed.value);
    assert.deepEqual(answerFor(second, "stale"), { label: "stale", ok: false, error: "conflict" });
  });
});

test("open_publication opens the resolver's address for a catalogue key and denies anything else", () => {
  withDataHome((env) => {
    const lines = session(
      [
        { cmd: "open_publication", args: { publicationId: "zaman2023" }, label: "known" },
        { cmd: "open_publication", args: { publicationId: "no-such-source" }, label: "unknown" },
        { cmd: "open_publication", args: { publicationId: "ZAMAN2023" }, label: "case" },
        { cmd: "open_publication", args: { publicationId: 7 }, label: "number" },
      ],
      { env },
    );
    assert.deepEqual(answerFor(lines, "known"), { label: "known", ok: true, value: null });
    assert.deepEqual(
      lines.filter((line) => "opened" in line),
      [{ opened: "https://doi.org/10.4330/wjc.v15.i7.354" }],
    );
    assert.deepEqual(answerFor(lines, "unknown"), { label: "unknown", ok: false, error: "denied" });
    assert.deepEqual(answerFor(lines, "case"), { label: "case", ok: false, error: "denied" });
    assert.match(answerFor(lines, "number").error, /^invalid args `publicationId` for command `open_publication`: /);
  });
});

test("the tracker answers window \"main\" only, its file commands only a window in front, and a lock ends the lease", async () => {
  const home = mkdtempSync(join(tmpdir(), "nimbrel-harness-"));
  const live = liveSession({ XDG_DATA_HOME: join(home, "data"), XDG_CONFIG_HOME: join(home, "config"), HOME: home });
  try {
    const request = (body, window) => live.call("logging_request", { request: JSON.stringify(body) }, window);
    const passphrase = "a quiet harbour at dawn";

    const status = await request({ op: "status" });
    assert.equal(status.value.state, "off");
    const enrolled = await request({ op: "enroll", expected: status.value.revision, secret: passphrase, consent: true });
    assert.equal(enrolled.value?.state, "unlocked", JSON.stringify(enrolled));
    const touch = () => request({ op: "touch", lease: enrolled.value.lease });
    assert.equal((await touch()).ok, true);

    assert.match((await request({ op: "status" }, "other")).error, /not allowed/);
    // The headless window is never in front.
    for (const [cmd, args] of [
      ["logging_read_backup", {}],
      ["logging_save_backup", { contents: "NBRLLOG" }],
      ["logging_convert_legacy", { secret: passphrase }],
    ]) {
      assert.deepEqual(await live.call(cmd, args), { ok: false, error: "denied" }, cmd);
    }

    assert.equal((await request({ op: "lock" })).value?.state, "locked");
    assert.deepEqual(await touch(), { ok: false, error: "locked" });
  } finally {
    await live.close();
    rmSync(home, { recursive: true, force: true });
  }
});
