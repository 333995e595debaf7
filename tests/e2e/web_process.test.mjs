// End-to-end test of a crashed web process: the window reloads its page instead of staying blank.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { AppSession, waitFor } from './webdriver.mjs';

// The web content processes the application started (its direct children named WebKitWebProcess).
function webProcessesOf(pid) {
  const tasks = `/proc/${pid}/task`;
  return readdirSync(tasks)
    .flatMap((task) => readFileSync(`${tasks}/${task}/children`, 'utf8').trim().split(/\s+/).filter(Boolean))
    .map(Number)
    .filter((child) => {
      try {
        return readFileSync(`/proc/${child}/comm`, 'utf8').trim() === 'WebKitWebProcess';
      } catch {
        return false;
      }
    });
}

describe('a crashed web process', () => {
  let app;

  before(async () => {
    app = await AppSession.start();
    await app.waitReady();
  });

  after(async () => {
    await app?.stop();
  });

  test('is replaced, and the page is ready again', async () => {
    const pid = app.appPid();
    const [web] = webProcessesOf(pid);
    assert.ok(web, 'no web process found');
    await app.execute('window.__beforeCrash = true;');
    process.kill(web, 'SIGKILL');
    await waitFor(() => !webProcessesOf(pid).includes(web), { what: `web process ${web} to end` });
    // A fresh document: the mark set before the crash is gone and the page has built itself again.
    await waitFor(
      async () => (await app.execute('return window.__beforeCrash !== true && document.documentElement.dataset.ready === "true";')),
      { what: 'the reloaded page to be ready' },
    );
    assert.equal(app.appPid(), pid);
  });
});
