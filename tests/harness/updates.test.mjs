// The update flow end to end through nimbrel-harness, against the loopback HTTPS server with a
// throw-away CA and a minisign key pair made for the run.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { lineProcess, programFrom } from "./line_process.mjs";

const harness = programFrom("NIMBREL_HARNESS");
const sourceDir = process.env.NIMBREL_SOURCE_DIR;
if (!sourceDir) throw new Error("NIMBREL_SOURCE_DIR must be set");

const version = "9.9.9";
const packagePath = `/downloads/Nimbrel-${version}-linux-x86_64.app.tar.gz`;
let folder;
let publicKey;

async function startServer(routes) {
  const routesFile = join(folder, `routes-${Math.random().toString(16).slice(2)}.json`);
  writeFileSync(routesFile, JSON.stringify(routes));
  const server = lineProcess(process.execPath, [
    join(sourceDir, "tests/support/update_server.mjs"),
    "--cert", join(folder, "server.crt"), "--key", join(folder, "server.key"), "--routes", routesFile,
  ]);
  const port = Number((await server.next((line) => line.startsWith("PORT "))).slice(5));
  return { server, port };
}

function manifest(port, signature) {
  return JSON.stringify({
    version,
    notes: "New dial",
    pub_date: "2026-12-01T00:00:00Z",
    platforms: { "linux-x86_64": { url: `https://127.0.0.1:${port}${packagePath}`, signature } },
  });
}

// Runs one harness against a server that serves the manifest and the package file given.
async function withUpdateServer(packageFile, body, packageRoute = {}) {
  const signature = readFileSync(join(folder, "package.tar.gz.minisig"), "utf8");
  // The server reads a body file at every request, so the manifest can name the port it got.
  const manifestFile = `manifest-${Math.random().toString(16).slice(2)}.json`;
  const { server, port } = await startServer({
    "/updates/stable.json": { bodyFile: manifestFile },
    [packagePath]: { bodyFile: packageFile, ...packageRoute },
  });
  writeFileSync(join(folder, manifestFile), manifest(port, signature));
  const home = mkdtempSync(join(folder, "home-"));
  const app = lineProcess(harness, [], {
    HOME: home,
    XDG_DATA_HOME: join(home, "data"),
    XDG_CONFIG_HOME: join(home, "config"),
    TZ: "Europe/Berlin",
    NIMBREL_TEST_UPDATE_ENDPOINT: `https://127.0.0.1:${port}/updates/stable.json`,
    NIMBREL_TEST_UPDATE_CA_FILE: join(folder, "ca.crt"),
    NIMBREL_TEST_UPDATE_PUBLIC_KEY: publicKey,
  });
  let label = 0;
  const call = async (request) => {
    const mine = ++label;
    app.send({ cmd: "desktop_update", args: { request }, label: mine });
    return JSON.parse(await app.next((line) => JSON.parse(line).label === mine));
  };
  try {
    await body({ call, app, server });
  } finally {
    await app.close();
    await server.close();
  }
}

before(() => {
  folder = mkdtempSync(join(tmpdir(), "nimbrel-updates-"));
  execFileSync("bash", [join(sourceDir, "tests/support/make_test_ca.sh"), folder]);
  execFileSync("minisign", ["-G", "-W", "-p", join(folder, "key.pub"), "-s", join(folder, "key.sec")], { stdio: "ignore" });
  publicKey = readFileSync(join(folder, "key.pub")).toString("base64");

  const bundle = join(folder, "tree", "Nimbrel.app", "Contents");
  mkdirSync(join(bundle, "MacOS"), { recursive: true });
  writeFileSync(
    join(bundle, "Info.plist"),
    `<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>` +
      `<key>CFBundleIdentifier</key><string>app.nimbrel.desktop</string>` +
      `<key>CFBundleShortVersionString</key><string>${version}</string>` +
      `<key>CFBundleExecutable</key><string>nimbrel-desktop</string></dict></plist>\n`,
  );
  writeFileSync(join(bundle, "MacOS", "nimbrel-desktop"), "#!/bin/sh\n");
  chmodSync(join(bundle, "MacOS", "nimbrel-desktop"), 0o755);
  const archive = join(folder, "package.tar.gz");
  execFileSync("tar", ["--owner=0", "--group=0", "--numeric-owner", "-C", join(folder, "tree"), "-czf", archive, "Nimbrel.app"]);
  execFileSync("minisign", ["-S", "-s", join(folder, "key.sec"), "-m", archive], { stdio: "ignore" });
  const flipped = readFileSync(archive);
  flipped[flipped.length - 1] ^= 0x01;
  writeFileSync(join(folder, "flipped.tar.gz"), flipped);
});

after(() => rmSync(folder, { recursive: true, force: true }));

test("a check finds the release and a download verifies its real signature", async () => {
  await withUpdateServer("package.tar.gz", async ({ call, app }) => {
    const status = await call({ op: "status" });
    assert.equal(status.value.phase, "idle");
    const found = await call({ op: "check" });
    assert.equal(found.ok, true, found.error);
    assert.equal(found.value.phase, "available");
    assert.equal(found.value.version, version);
    assert.equal(found.value.notes, "New dial");
    const ready = await call({ op: "download", token: found.value.token });
    assert.equal(ready.ok, true, ready.error);
    assert.equal(ready.value.phase, "ready");
    assert.equal(ready.value.downloaded, readFileSync(join(folder, "package.tar.gz")).length);
    const phases = app.seen.map((line) => JSON.parse(line)).filter((line) => line.event === "desktop-update-state");
    assert.ok(phases.every((line) => line.target === "main"));
    assert.deepEqual(Object.keys(phases[0].payload), ["phase", "currentVersion", "version", "notes", "token", "downloaded", "total", "error"]);
    // The headless window is never in front: an install is refused before anything changes.
    const install = await call({ op: "install", token: found.value.token });
    assert.deepEqual([install.ok, install.error], [false, "denied"]);
    assert.equal((await call({ op: "status" })).value.phase, "ready");
  });
});

test("a package with a flipped byte is untrusted", async () => {
  await withUpdateServer("flipped.tar.gz", async ({ call }) => {
    const found = await call({ op: "check" });
    const download = await call({ op: "download", token: found.value.token });
    assert.deepEqual([download.ok, download.error], [false, "untrusted-package"]);
    const after = await call({ op: "status" });
    assert.equal(after.value.phase, "error");
    assert.equal(after.value.token, null);
  });
});

test("cancelling a slow download answers idle and the download answers cancelled", async () => {
  await withUpdateServer(
    "package.tar.gz",
    async ({ call, app }) => {
      const found = await call({ op: "check" });
      app.send({ cmd: "desktop_update", args: { request: { op: "download", token: found.value.token } }, label: "download" });
      // Wait until some bytes have arrived.
      await app.next((line) => {
        const parsed = JSON.parse(line);
        return parsed.event === "desktop-update-state" && parsed.payload.downloaded > 0;
      });
      const cancelled = await call({ op: "cancel" });
      assert.equal(cancelled.value.phase, "idle");
      const download = JSON.parse(await app.next((line) => JSON.parse(line).label === "download"));
      assert.deepEqual([download.ok, download.error], [false, "cancelled"]);
      assert.equal((await call({ op: "status" })).value.phase, "idle");
      const stale = await call({ op: "download", token: found.value.token });
      assert.equal(stale.error, "stale-update");
    },
    { slowBytesPerSecond: 10 },
  );
});
