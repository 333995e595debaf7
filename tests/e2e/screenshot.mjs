// Starts the application (fresh data) under WebDriver, waits until its page is ready and shows on
// screen, writes a PNG screenshot of window "main" to the given path and prints the path.
import { execFile } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';

import { AppSession, visibleWindowOf } from './webdriver.mjs';

const run = promisify(execFile);
const out = process.argv[2];
if (!out) {
  console.error('usage: screenshot.mjs <png path>');
  process.exit(2);
}
const app = await AppSession.start();
try {
  await app.waitReady();
  await app.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');
  // On a busy machine the window can reach the X server a moment after the page has painted: a
  // picture of one colour is the empty window, so take it again.
  const window = await visibleWindowOf(app.appPid());
  for (let attempt = 0; attempt < 40; attempt++) {
    await run('import', ['-window', window, out]);
    const { stdout } = await run('identify', ['-format', '%k', out]);
    if (Number(stdout) > 1) break;
    await sleep(250);
  }
  console.log(out);
} finally {
  await app.stop();
}
