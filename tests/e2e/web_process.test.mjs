// End-to-end test of a crashed web process: the window reloads its page instead of staying blank.
//
// WebKitWebDriver ends its session when the page's web process goes ("session deleted because of
// page crash or hang"), so the reloaded page is reached through a second driver connected to the
// running application's automation server.
//
// The kill waits for the ready page: a web process that dies before it has reported its process
// id to WebKit (its first moments) makes WebKit itself abort the application ("readPIDFromPeer:
// Unexpected short read from PID socket"), a fatal GLib error no handler can turn back.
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
// however deep below it (a sandbox may sit between them).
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

// The address of the automation server the first driver started the application with.
function automationServerOf(pid) {
  const entry = readFileSync(`/proc/${pid}/environ`, 'utf8')
    .split('\0')
    .find((variable) => variable.startsWith('WEBKIT_INSPECTOR_SERVER='));
  assert.ok(entry, 'the application runs without an automation server');
  return entry.slice(entry.indexOf('=') + 1);
}

describe('a crashed web process', () => {
  let app;
  let second;

  before(async () => {
    app = await AppSession.start();
    await app.waitReady();
  });

  after(async () => {
    await second?.stop();
    await app?.stop();
  });

  test('is replaced, and the page is ready again', async () => {
    const pid = app.appPid();
    const [web] = webProcessesOf(pid);
    assert.ok(web, 'no web process found');
    await app.execute('window.__beforeCrash = true;');
    process.kill(web, 'SIGKILL');
    await waitFor(() => !webProcessesOf(pid).includes(web), { what: `web process ${web} to end` });
    await waitFor(() => app.execute('return true;').then(() => false, (error) => /invalid session id/.test(error.message)), {
      what: 'the first session to end with the page',
    });

    second = await AppSession.attach(automationServerOf(pid));
    // A fresh document: the mark set before the crash is gone and the page has built itself again.
    await waitFor(
      () => second.execute('return window.__beforeCrash !== true && document.documentElement.dataset.ready === "true";'),
      { what: 'the reloaded page to be ready' },
    );
    assert.equal(app.appPid(), pid);
    assert.ok(webProcessesOf(pid).length > 0);
  });
});
