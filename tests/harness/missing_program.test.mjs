// A program that is not there fails its test at once: the harness tests and their process helper
// do not wait for output from a program that never started.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { lineProcess } from "./line_process.mjs";

const here = dirname(fileURLToPath(import.meta.url));
// The promise's outcome, or a failure when it has none within 5 s.
async function quickly(promise, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} still waits after 5 s`)), 5000);
  });
  try {
    return await Promise.race([promise, late]);
  } finally {
    clearTimeout(timer);
  }
}

test("a wait on a program that cannot be started fails at once, naming it", async () => {
  const missing = join(tmpdir(), "nimbrel-no-such-program");
  const child = lineProcess(missing, [], {});
  child.send({ cmd: "system_time_zone", label: 1 });
  await assert.rejects(quickly(child.next(() => true), "the wait"), (error) => {
    assert.match(error.message, new RegExp(`^cannot start ${missing}: .*ENOENT`));
    return true;
  });
  // A later wait fails the same way, and closing does not wait for an exit that never comes.
  await assert.rejects(quickly(child.next(() => true), "a later wait"), /ENOENT/);
  await quickly(child.close(), "closing");
});

test("a wait fails once the program has ended without the line", async () => {
  const child = lineProcess(process.execPath, ["-e", 'console.log("only line")'], {});
  assert.equal(await child.next((line) => line === "only line"), "only line");
  await assert.rejects(quickly(child.next((line) => line === "never"), "the wait"), /ended its output before the line awaited/);
  assert.equal(await child.close(), 0);
});

for (const file of ["harness.test.mjs", "updates.test.mjs"]) {
  test(`${file} fails at once when the harness was not built`, () => {
    const folder = mkdtempSync(join(tmpdir(), "nimbrel-missing-"));
    try {
      const missing = join(folder, "nimbrel-harness");
      const started = Date.now();
      // A test run of its own, not a child reporting to this one.
      const env = { ...process.env, NIMBREL_HARNESS: missing, NIMBREL_SOURCE_DIR: join(here, "../..") };
      delete env.NODE_TEST_CONTEXT;
      const run = spawnSync(process.execPath, ["--test", join(here, file)], {
        env,
        encoding: "utf8",
        timeout: 60_000,
      });
      assert.notEqual(run.status, 0, run.stdout);
      assert.ok(Date.now() - started < 30_000, `took ${Date.now() - started} ms`);
      assert.match(run.stdout + run.stderr, new RegExp(`cannot run ${missing} \\(ENOENT\\); was it built\\?`));
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
}
