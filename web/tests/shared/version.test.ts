// The page's version is the project's: package.json and its lock file say what CMake's
// project(VERSION) says.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

function read(path: string): string {
  return readFileSync(new URL(path, import.meta.url), "utf8");
}

const projectVersion = /\bproject\(\s*nimbrel\b[^)]*\bVERSION\s+([0-9.]+)/.exec(read("../../../CMakeLists.txt"))?.[1];

test("package.json and its lock file carry project(VERSION)", () => {
  assert.match(projectVersion ?? "", /^\d+\.\d+\.\d+$/);
  const lock = JSON.parse(read("../../package-lock.json")) as { version: unknown; packages: { "": { version: unknown } } };
  assert.equal((JSON.parse(read("../../package.json")) as { version: unknown }).version, projectVersion);
  assert.equal(lock.version, projectVersion);
  assert.equal(lock.packages[""].version, projectVersion);
});
