// Each folder under src/ is a module that others reach only through its index: no import may
// name another module's inner file. Imports between modules point one way, as the table below
// (and the README's) says, and the modules loaded on demand are reached only by import() or for
// their types, so they stay out of the entry's chunks.
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, sep } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

const sourceRoot = fileURLToPath(new URL("../src/", import.meta.url));

// Static imports and re-exports (also across lines), bare side-effect imports and dynamic ones.
const importPattern = /\bfrom\s*"([^"]+)"|\bimport\s*"([^"]+)"|\bimport\(\s*"([^"]+)"\s*\)/g;

// The modules each module may import (type-only imports included).
const mayImport: Record<string, readonly string[]> = {
  shared: [],
  styles: [],
  dom: ["shared"],
  "device-time": ["shared"],
  clock: ["device-time", "dom", "shared"],
  chimes: ["clock", "device-time", "shared"],
  "clock-view": ["clock", "device-time", "dom"],
  research: ["clock", "dom"],
  logging: ["device-time", "dom"],
  updates: ["device-time", "dom"],
  views: ["chimes", "clock", "device-time", "logging", "updates"],
  settings: ["clock", "device-time", "dom", "views"],
  setup: ["clock", "device-time", "dom", "research", "views"],
  index: ["chimes", "clock", "clock-view", "device-time", "dom", "logging", "settings", "setup", "styles", "updates", "views"],
};
const loadedOnDemand = new Set(["logging", "updates"]);

// Static imports and re-exports with the module they name and whether they are type-only, and
// dynamic imports.
const edgePattern = /\b(import|export)(\s+type)?\s[^;"]*?\bfrom\s*"([^"]+)"|\bimport\s*"([^"]+)"|\bimport\(\s*"([^"]+)"\s*\)/g;

function edges(file: string, text: string): string[] {
  const from = place(file).module;
  return [...text.matchAll(edgePattern)].flatMap((match) => {
    const specifier = match[3] ?? match[4] ?? match[5] ?? "";
    if (!specifier.startsWith(".")) return [];
    const to = place(join(dirname(file), specifier.replace(/\?.*$/, ""))).module;
    if (to === from || to === "..") return [];
    const where = `${relative(sourceRoot, file)} imports "${specifier}"`;
    if (!(mayImport[from] ?? []).includes(to)) return [`${where}: ${from} may not import ${to}`];
    const typeOnly = match[2] !== undefined;
    const dynamic = match[5] !== undefined;
    return loadedOnDemand.has(to) && !typeOnly && !dynamic ? [`${where}: ${to} is loaded on demand`] : [];
  });
}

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

test("finds the edges that break the table or load an on-demand module up front", () => {
  const file = join(sourceRoot, "views", "host.ts");
  const text = [
    'import type { A } from "../logging";',
    'import { b } from "../updates";',
    'export { c } from "../clock";',
    'import { d } from "../settings";',
    'const e = () => import("../logging");',
    'import type {\n  F,\n} from "../index";',
  ].join("\n");
  assert.deepEqual(edges(file, text), [
    'views/host.ts imports "../updates": updates is loaded on demand',
    'views/host.ts imports "../settings": views may not import settings',
    'views/host.ts imports "../index": views may not import index',
  ]);
});

test("every module is in the table, and every import between modules follows it", () => {
  const modules = readdirSync(sourceRoot, { withFileTypes: true }).filter((e) => e.isDirectory()).map((e) => e.name);
  assert.deepEqual(modules.sort(), Object.keys(mayImport).sort());
  const found = sourceFiles(sourceRoot).flatMap((file) => edges(file, readFileSync(file, "utf8")));
  assert.deepEqual(found, []);
});
