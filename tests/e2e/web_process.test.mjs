// End-to-end test of a crashed web process: the window reloads its page instead of staying blank.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { AppSession, waitFor } from './webdriver.mjs';

function parentOf(pid) {
  try {
    // Fields after the command name (which may hold spaces): the parent is the second.
    return Number(readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ').at(-1).split(' ')[1]);
  } catch {
    return 0;
  }
}

// The web content processes the application started (the kernel keeps 15 bytes of the name),
// however deep below it (a sandbox may sit
// between them).
function webProcessesOf(pid) {
  return readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .map(Number)
    .filter((candidate) => {
      try {
        if (readFileSync(`/proc/${candidate}/comm`, 'utf8').trim() !== 'WebKitWebProces') return false;
      } catch {
        return false;
      }
      for (let up = parentOf(candidate); up > 1; up = parentOf(up)) if (up === pid) return true;
      return false;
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

  // Open: after the kill the WebDriver session reports an invalid session id before the page is
  // ready again; the cause is not found yet.
  test('is replaced, and the page is ready again', { todo: 'WebDriver session lost after the web process is killed' }, async () => {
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
