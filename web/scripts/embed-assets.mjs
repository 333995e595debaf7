#!/usr/bin/env node
// Writes the C++ asset table of the page build: every file of <distDir>, Brotli-compressed at
// quality 11, served at its path below the page root. The output depends only on the files.
//
//   node embed-assets.mjs <distDir> <outFile.cpp>
import { readdirSync, readFileSync, renameSync, writeFileSync } from "node:fs";
import { extname, join, relative, sep } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

const contentTypes = new Map([
  [".html", "text/html; charset=utf-8"],
  [".js", "text/javascript; charset=utf-8"],
  [".mjs", "text/javascript; charset=utf-8"],
  [".css", "text/css; charset=utf-8"],
  [".json", "application/json"],
  [".svg", "image/svg+xml"],
  [".png", "image/png"],
  [".ico", "image/x-icon"],
  [".webp", "image/webp"],
  [".woff2", "font/woff2"],
  [".woff", "font/woff"],
  [".txt", "text/plain; charset=utf-8"],
]);

// Paths go into C++ string literals as they are, so only plain URL characters are allowed.
const safePath = /^\/[A-Za-z0-9._~\-/]+$/;

function fail(message) {
  process.stderr.write(`embed-assets: ${message}\n`);
  process.exit(1);
}

function listFiles(dir) {
  const files = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) files.push(...listFiles(path));
    else if (entry.isFile()) files.push(path);
    else fail(`${path} is neither a file nor a folder`);
  }
  return files;
}

// Byte order of the UTF-8 paths, independent of the locale.
function compareBytes(a, b) {
  return Buffer.compare(Buffer.from(a.path), Buffer.from(b.path));
}

function readAssets(distDir) {
  let files;
  try {
    files = listFiles(distDir);
  } catch (error) {
    fail(`cannot read ${distDir}: ${error.message}`);
  }
  const assets = files.map((file) => {
    const path = "/" + relative(distDir, file).split(sep).join("/");
    if (!safePath.test(path)) fail(`unsupported characters in asset path ${JSON.stringify(path)}`);
    const contentType = contentTypes.get(extname(path).toLowerCase());
    if (contentType === undefined) fail(`no content type known for ${path}; add its extension to the table`);
    const plain = readFileSync(file);
    const brotli = brotliCompressSync(plain, {
      params: {
        [constants.BROTLI_PARAM_QUALITY]: 11,
        [constants.BROTLI_PARAM_SIZE_HINT]: plain.length,
      },
    });
    return { path, contentType, plainSize: plain.length, brotli };
  });
  assets.sort(compareBytes);
  if (!assets.some((asset) => asset.path === "/index.html")) fail(`${distDir} holds no index.html`);
  return assets;
}

function byteLines(bytes) {
  const lines = [];
  for (let start = 0; start < bytes.length; start += 16) {
    const row = [...bytes.subarray(start, start + 16)].map((byte) => `0x${byte.toString(16).padStart(2, "0")},`);
    lines.push(`    ${row.join(" ")}`);
  }
  return lines.join("\n");
}

function render(assets) {
  const arrays = assets.map(
    (asset, index) => `// ${asset.path}\nconstexpr std::uint8_t kAsset${index}[] = {\n${byteLines(asset.brotli)}\n};\n`,
  );
  const rows = assets.map(
    (asset, index) => `    {"${asset.path}", "${asset.contentType}", kAsset${index}, ${asset.plainSize}},`,
  );
  return `// Generated from the page build by web/scripts/embed-assets.mjs. Do not edit.
#include <cstdint>
#include <span>

#include "desktop/context.hpp"

namespace nimbrel::desktop {
namespace {

${arrays.join("\n")}
constexpr EmbeddedAsset kAssets[] = {
${rows.join("\n")}
};

}  // namespace

std::span<const EmbeddedAsset> embedded_assets() { return kAssets; }

}  // namespace nimbrel::desktop
`;
}

const [distDir, outFile] = process.argv.slice(2);
if (distDir === undefined || outFile === undefined || process.argv.length !== 4) {
  fail("usage: embed-assets.mjs <distDir> <outFile.cpp>");
}
// Written beside the target and moved over it, so a failed run never leaves half a table.
const temporary = `${outFile}.tmp`;
writeFileSync(temporary, render(readAssets(distDir)));
renameSync(temporary, outFile);
