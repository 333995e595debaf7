// The loopback HTTPS update server of the end-to-end tests (tests/support/update_server.mjs),
// serving `routes` from `folder`, which holds its certificate (tests/support/make_test_ca.sh).
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

export const sourceDir = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

// `port` settles once it listens; stop() ends it.
export function startServer(folder, routes) {
  writeFileSync(join(folder, 'routes.json'), JSON.stringify(routes));
  const server = spawn(process.execPath, [
    join(sourceDir, 'tests/support/update_server.mjs'),
    '--cert', join(folder, 'server.crt'), '--key', join(folder, 'server.key'), '--routes', join(folder, 'routes.json'),
  ], { stdio: ['pipe', 'pipe', 'inherit'] });
  const port = new Promise((resolve, reject) => {
    server.once('exit', () => reject(new Error('the update server ended')));
    createInterface({ input: server.stdout }).on('line', (line) => {
      if (line.startsWith('PORT ')) resolve(Number(line.slice(5)));
    });
  });
  const stop = () => {
    server.stdin.end();
    server.kill('SIGTERM');
  };
  return { server, port, stop };
}
