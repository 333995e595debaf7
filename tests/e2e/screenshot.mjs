// Starts the application (fresh data) under WebDriver, waits until its page is ready, writes a PNG
// screenshot of window "main" to the given path and prints the path.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

import { AppSession, visibleWindowOf } from './webdriver.mjs';

const out = process.argv[2];
if (!out) {
  console.error('usage: screenshot.mjs <png path>');
  process.exit(2);
}
const app = await AppSession.start();
try {
  await app.waitReady();
  await promisify(execFile)('import', ['-window', await visibleWindowOf(app.appPid()), out]);
  console.log(out);
} finally {
  await app.stop();
}
