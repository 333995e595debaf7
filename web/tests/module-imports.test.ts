// Each folder under src/ is a module that others reach only through its index: no import may
// name another module's inner file.
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, sep } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

const sourceRoot = fileURLToPath(new URL("../src/", import.meta.url));

// Static imports and re-exports (also across lines), bare side-effect imports and dynamic ones.
const importPattern = /\bfrom\s*"([^"]+)"|\bimport\s*"([^"]+)"|\bimport\(\s*"([^"]+)"\s*\)/g;

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return entry.name.endsWith(".ts") ? [path] : [];
  });
}

function specifiers(text: string): string[] {
  return [...text.matchAll(importPattern)].map((match) => match[1] ?? match[2] ?? match[3] ?? "");
}

// The module of a path under src/, and the path inside it.
function place(path: string): { module: string; inner: string } {
  const [module = "", ...rest] = relative(sourceRoot, path).split(sep);
  return { module, inner: rest.join("/") };
}

function crossings(file: string, text: string): string[] {
  const from = place(file);
  return specifiers(text).flatMap((specifier) => {
    if (!specifier.startsWith(".")) return [];
    const target = place(join(dirname(file), specifier.replace(/\?.*$/, "")));
    // Files outside src/, such as the build settings under packaging/, belong to no page module.
    if (target.module === from.module || target.module === "..") return [];
    const entry = target.inner === "" || /^index(\.[a-z]+)?$/.test(target.inner);
    return entry ? [] : [`${relative(sourceRoot, file)} imports "${specifier}"`];
  });
}

test("finds static, re-exported, multi-line, side-effect and dynamic imports", () => {
  const text = [
    'import { a } from "../one/a";',
    'import type {\n  B,\n} from "../two/b";',
    'export { c } from "./c";',
    'import "../styles/index.css";',
    'const d = () => import("../four");',
  ].join("\n");
  assert.deepEqual(specifiers(text), ["../one/a", "../two/b", "./c", "../styles/index.css", "../four"]);
});

test("admits a module's own files and other modules' index only", () => {
  const file = join(sourceRoot, "clock", "store.ts");
  const text = [
    'import { a } from "./status";',
    'import { b } from "../dom";',
    'import { c } from "../dom/index";',
    'import { d } from "../device-time/index.ts";',
    'import "../styles/index.css";',
    'import { e } from "../index/view";',
    'import f from "../research/evidence-catalog.json?raw";',
    'import { g } from "zod";',
    'import { h } from "../../../packaging/update-server.json";',
  ].join("\n");
  assert.deepEqual(crossings(file, text), [
    'clock/store.ts imports "../index/view"',
    'clock/store.ts imports "../research/evidence-catalog.json?raw"',
  ]);
});

test("no page module reaches past another module's index", () => {
  const found = sourceFiles(sourceRoot).flatMap((file) => crossings(file, readFileSync(file, "utf8")));
  assert.deepEqual(found, []);
});
