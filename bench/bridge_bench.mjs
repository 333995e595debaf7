// The state commands through the real bridge: commit_state and read_state called from the page in
// the real window (as the page calls them: arguments written with JSON.stringify, answers parsed),
// each figure beside the bare SQLite transaction or select on the same document, in turns; and
// what WebKit's messaging alone costs: a bare window's page sending a commit's text to native code
// and back. Writes rows for bench/table.sh to <work dir>/rows.tsv (the session's daemons print on
// standard output).
//   NIMBREL_APP=<application> node bridge_bench.mjs <nimbrel-bench-core> <nimbrel-bench-bare-window> <work dir> <pairs>
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { AppSession, BRIDGE_CALL, removeRunFolders } from '../tests/e2e/webdriver.mjs';

const [core, bareWindow, work, pairsText] = process.argv.slice(2);
const pairs = Number(pairsText);
const CALLS = 20;

mkdirSync(work, { recursive: true });
execFileSync(core, ['--documents', work]);
const documents = {
  small: readFileSync(join(work, 'small.json'), 'utf8'),
  largest: readFileSync(join(work, 'largest.json'), 'utf8'),
};
const SIZES = ['small', 'largest'];
// Calls per sample; the largest document takes fewer.
const callsFor = (size) => (size === 'small' ? CALLS : CALLS / 4);
const labelFor = (size) => (size === 'small' ? 'small document' : `largest clock document ${Math.floor(documents[size].length / 1024)} KiB`);

// Mean milliseconds per call of `calls` calls made one after another in the page; a commit names
// the revision the previous one answered.
const PAGE_LOOP = `${BRIDGE_CALL}
  const [cmd, documentText, calls, done] = arguments;
  const data = JSON.parse(documentText);
  bridgeCall('read_state', '{}', (first) => {
    if (!first.ok) return done({ error: first.error });
    let revision = first.value.revision;
    let left = calls;
    const start = performance.now();
    const next = () => {
      if (left-- === 0) return done({ ms: (performance.now() - start) / calls });
      const args = cmd === 'commit_state' ? JSON.stringify({ expected: revision, data }) : '{}';
      bridgeCall(cmd, args, (answer) => {
        if (!answer.ok) return done({ error: answer.error });
        revision = answer.value.revision;
        next();
      });
    };
    next();
  });`;

const rows = [];
const app = await AppSession.start();
try {
  await app.waitReady();
  const page = async (cmd, text, calls) => {
    const result = await app.executeAsync(PAGE_LOOP, [cmd, text, calls]);
    if (result.error) throw new Error(`${cmd}: ${result.error}`);
    return result.ms;
  };
  const bare = (kind, file, calls) =>
    Number(execFileSync(core, ['--bare', join(work, 'bare.sqlite'), join(work, file), kind, String(calls)], { encoding: 'utf8' }));

  for (const size of SIZES) {
    const calls = callsFor(size);
    for (const [cmd, kind, reference, aim] of [
      ['commit_state', 'commit', 'bare SQLite immediate transaction', size === 'small' ? '<= 2x' : '< 20 ms'],
      ['read_state', 'read', 'bare SQLite select', '<= 2x'],
    ]) {
      const ours = [];
      const theirs = [];
      // read_state reads what the last commit stored.
      if (cmd === 'read_state') await page('commit_state', documents[size], 1);
      for (let i = 0; i < pairs; i++) {
        ours.push((await page(cmd, documents[size], calls)).toFixed(4));
        theirs.push(bare(kind, `${size}.json`, calls).toFixed(4));
      }
      rows.push([`${cmd}, ${labelFor(size)} (real bridge, page-side)`, reference, 'ms', ours.join(','), theirs.join(','), aim].join('\t'));
    }
  }
} finally {
  await app.stop();
}

// Mean milliseconds of one round in a fresh bare window (its own data folder).
const echo = async (size) => {
  const data = mkdtempSync(join(work, 'bare-'));
  try {
    const args = [data, '--echo', join(work, `${size}.json`), String(callsFor(size))];
    return Number(execFileSync(bareWindow, args, { encoding: 'utf8', timeout: 60000 }));
  } finally {
    await removeRunFolders(data);
  }
};
for (const size of SIZES) {
  const samples = [];
  for (let i = 0; i < pairs; i++) samples.push((await echo(size)).toFixed(4));
  rows.push([`commit's text to native and back, ${labelFor(size)} (bare window, page-side)`, '-', 'ms', samples.join(','), '', 'reported'].join('\t'));
}
writeFileSync(join(work, 'rows.tsv'), rows.map((row) => `${row}\n`).join(''));
