import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, test } from "node:test";
import { fileURLToPath } from "node:url";
import { brotliDecompressSync } from "node:zlib";

const script = fileURLToPath(new URL("../../scripts/embed-assets.mjs", import.meta.url));
const scratch = mkdtempSync(join(tmpdir(), "embed-assets-"));
after(() => rmSync(scratch, { recursive: true, force: true }));

let folders = 0;
function dist(files: Record<string, string>): string {
  const dir = join(scratch, `dist-${++folders}`);
  for (const [path, content] of Object.entries(files)) {
    mkdirSync(dirname(join(dir, path)), { recursive: true });
    writeFileSync(join(dir, path), content);
  }
  return dir;
}

function embed(distDir: string, outFile: string): { status: number | null; stderr: string } {
  const run = spawnSync(process.execPath, [script, distDir, outFile], { encoding: "utf8" });
  return { status: run.status, stderr: run.stderr };
}

interface Row {
  path: string;
  contentType: string;
  plain: string;
  plainSize: number;
}

// Reads the generated table back: each row with its decompressed bytes.
function readTable(source: string): Row[] {
  const arrays = new Map<string, Buffer>();
  for (const match of source.matchAll(/constexpr std::uint8_t (kAsset\d+)\[\] = \{([^}]*)\};/g)) {
    const bytes = [...(match[2] ?? "").matchAll(/0x([0-9a-f]{2})/g)].map((byte) => parseInt(byte[1] ?? "", 16));
    arrays.set(match[1] ?? "", Buffer.from(bytes));
  }
  return [...source.matchAll(/\{"([^"]+)", "([^"]+)", (kAsset\d+), (\d+)\},/g)].map((row) => ({
    path: row[1] ?? "",
    contentType: row[2] ?? "",
    plain: brotliDecompressSync(arrays.get(row[3] ?? "") ?? Buffer.alloc(0)).toString(),
    plainSize: Number(row[4]),
  }));
}

test("embeds every file in path order with its type, size and Brotli bytes, the same way every time", () => {
  const files = {
    "index.html": "<!doctype html><title>Nimbrel</title>",
    "assets/index-Ab_c-123.js": "console.log('é');",
    "assets/index-Zz9.css": "body{margin:0}",
    "assets/dom-Q1.js": "export{};",
    "catalog.json": "{}",
    "icon.svg": "<svg/>",
    "font.woff2": "w",
  };
  const dir = dist(files);
  const first = join(scratch, "first.cpp");
  const second = join(scratch, "second.cpp");
  assert.equal(embed(dir, first).status, 0);
  assert.equal(embed(dir, second).status, 0);
  const source = readFileSync(first, "utf8");
  assert.equal(readFileSync(second, "utf8"), source);
  assert.match(source, /#include "desktop\/context\.hpp"/);
  assert.match(source, /std::span<const EmbeddedAsset> embedded_assets\(\) \{ return kAssets; \}/);

  assert.deepEqual(readTable(source), [
    ["/assets/dom-Q1.js", "text/javascript; charset=utf-8"],
    ["/assets/index-Ab_c-123.js", "text/javascript; charset=utf-8"],
    ["/assets/index-Zz9.css", "text/css; charset=utf-8"],
    ["/catalog.json", "application/json"],
    ["/font.woff2", "font/woff2"],
    ["/icon.svg", "image/svg+xml"],
    ["/index.html", "text/html; charset=utf-8"],
  ].map(([path = "", contentType]) => {
    const plain = files[path.slice(1) as keyof typeof files];
    return { path, contentType, plain, plainSize: Buffer.byteLength(plain) };
  }));
});

const refusals: Array<[string, () => string, RegExp]> = [
  ["a file of unknown type", () => dist({ "index.html": "x", "assets/data.bin": "x" }), /no content type known for \/assets\/data\.bin/],
  ["a build without index.html", () => dist({ "assets/index-A.js": "x" }), /holds no index\.html/],
  ["a path that needs quoting", () => dist({ "index.html": "x", 'a"b.js': "x" }), /unsupported characters/],
  ["a missing folder", () => join(scratch, "nowhere"), /cannot read/],
];
for (const [what, makeDist, message] of refusals) {
  test(`refuses ${what} and writes nothing`, () => {
    const out = join(scratch, `refused-${++folders}.cpp`);
    const run = embed(makeDist(), out);
    assert.equal(run.status, 1);
    assert.match(run.stderr, message);
    assert.equal(existsSync(out), false);
  });
}
