// A small WebDriver client for the application under WebKitWebDriver: each session gets its own
// driver process and its own XDG folders, so sessions share no data, lock or socket.
import { execFile, spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

// Session creation hangs when the application does not accept automation: bound it.
const SESSION_TIMEOUT_MS = 30_000;
const WAIT_TIMEOUT_MS = 20_000;

export const appPath = () => {
  const path = process.env.NIMBREL_APP;
  if (!path) throw new Error('NIMBREL_APP must name the application binary');
  return path;
};

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Polls `probe` until it answers a truthy value; fails after `timeoutMs`.
export async function waitFor(probe, { timeoutMs = WAIT_TIMEOUT_MS, intervalMs = 100, what = 'condition' } = {}) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      last = await probe();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what} (last: ${last})`);
    await sleep(intervalMs);
  }
}

async function request(base, method, path, body, timeoutMs = WAIT_TIMEOUT_MS) {
  const response = await fetch(base + path, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  const payload = await response.json();
  if (!response.ok) {
    const error = new Error(`${method} ${path}: ${payload.value?.error}: ${payload.value?.message}`);
    error.webdriver = payload.value;
    throw error;
  }
  return payload.value;
}

// Fresh XDG folders for one application run, so runs share no database, lock or socket.
export function isolatedEnv(extra = {}) {
  const root = mkdtempSync(join(tmpdir(), 'nimbrel-e2e-'));
  const runtime = join(root, 'runtime');
  mkdirSync(runtime, { mode: 0o700 });
  return {
    root,
    env: {
      ...process.env,
      XDG_RUNTIME_DIR: runtime,
      XDG_DATA_HOME: join(root, 'data'),
      XDG_CONFIG_HOME: join(root, 'config'),
      XDG_CACHE_HOME: join(root, 'cache'),
      ...extra,
    },
  };
}

// Removes the folders of a run that has ended. WebKit's helper processes outlive the application
// by a moment and may still be writing their caches there, so a folder that filled up again while
// it was being emptied is walked again (rmSync's own retries only try the same folder again).
export async function removeRunFolders(root) {
  for (let attempt = 1; ; attempt++) {
    try {
      rmSync(root, { recursive: true, force: true });
      return;
    } catch (error) {
      if (error.code !== 'ENOTEMPTY' || attempt === 50) throw error;
      await sleep(100);
    }
  }
}

// Runs the application directly (no automation); `exited` settles with its exit code or signal.
export function launchApp(env, args = []) {
  const child = spawn(appPath(), args, { env, stdio: ['ignore', 'ignore', 'inherit'] });
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  return { child, exited };
}

// The visible top-level window "Nimbrel" of the process, as an X window id (waits for it). A
// search can fail outright when another window vanishes while xdotool looks at it: ask again.
export function visibleWindowOf(pid) {
  const search = () =>
    new Promise((resolve) => {
      execFile(
        'xdotool',
        ['search', '--all', '--onlyvisible', '--pid', String(pid), '--name', '^Nimbrel$'],
        { timeout: WAIT_TIMEOUT_MS },
        (error, stdout) => resolve(error ? null : stdout.trim().split('\n')[0] || null),
      );
    });
  return waitFor(search, { what: `a visible window of process ${pid}` });
}

// A process id with its start time, so a later check cannot mistake a new process for it.
function processIdentity(pid) {
  return { pid, started: processStart(pid) };
}

function processStart(pid) {
  try {
    // Fields after the command name (which may hold spaces): state is the first, start time the 20th.
    const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ').at(-1).split(' ');
    return fields[0] === 'Z' ? null : fields[19];
  } catch {
    return null;
  }
}

function isRunning({ pid, started }) {
  return started !== null && processStart(pid) === started;
}

// A page-side helper for scripts: calls through the bridge script's document events as the page
// does, and hands `done` {ok, value} (the answer parsed in the page) or {ok: false, error}.
export const BRIDGE_CALL = `
  function bridgeCall(cmd, argsText, done) {
    const id = 'e2e-' + Math.random();
    const onAnswer = (event) => {
      const answer = event.detail;
      if (!answer || answer.id !== id) return;
      document.removeEventListener('nimbrel-answer', onAnswer);
      done(answer.ok ? { ok: true, value: JSON.parse(answer.value) } : { ok: false, error: answer.error });
    };
    document.addEventListener('nimbrel-answer', onAnswer);
    const call = new CustomEvent('nimbrel-call', { detail: { id, cmd, args: argsText }, cancelable: true });
    if (document.dispatchEvent(call)) {
      document.removeEventListener('nimbrel-answer', onAnswer);
      done({ ok: false, error: 'no bridge in this frame' });
    }
  }`;

export class AppSession {
  constructor({ driver, base, sessionId, env, root }) {
    Object.assign(this, { driver, base, sessionId, env, root });
  }

  // Starts a driver and a session whose browser is the application (or `binary`, another build of
  // it) in automation mode, with `args` added to its command line. Given `folders` (from
  // isolatedEnv), the application reuses those XDG folders, as a restart would, and stop() leaves
  // them to their owner.
  static async start({ env = {}, args = [], folders = null, binary = appPath() } = {}) {
    const { root, env: sessionEnv } = folders ? { root: null, env: { ...folders.env, ...env } } : isolatedEnv(env);
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env: sessionEnv, stdio: ['ignore', 'ignore', 'inherit'] });
    const base = `http://127.0.0.1:${port}`;
    const session = new AppSession({ driver, base, sessionId: null, env: sessionEnv, root });
    return session.#open(() =>
      request(
        base,
        'POST',
        '/session',
        {
          capabilities: {
            alwaysMatch: {
              'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] },
            },
          },
        },
        SESSION_TIMEOUT_MS,
      ),
    );
  }

  // Connects a driver of its own to an application already running with --automation, through
  // the automation server its WEBKIT_INSPECTOR_SERVER names. stop() ends this session and driver;
  // the application stays its starter's to end.
  static async attach(target) {
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`, `--target=${target}`], { stdio: ['ignore', 'ignore', 'inherit'] });
    const base = `http://127.0.0.1:${port}`;
    const session = new AppSession({ driver, base, sessionId: null, env: process.env, root: null });
    // The application's server listens only once it has built its web context: ask until it does.
    return session.#open(() =>
      waitFor(() => request(base, 'POST', '/session', { capabilities: {} }, SESSION_TIMEOUT_MS), {
        timeoutMs: SESSION_TIMEOUT_MS,
        intervalMs: 250,
        what: `a session with the application at ${target}`,
      }),
    );
  }

  // Waits for the driver, creates the session with `create` and sets its script timeout; on any
  // failure it stops what was started.
  async #open(create) {
    try {
      await waitFor(() => request(this.base, 'GET', '/status').then((v) => v.ready), { what: 'WebKitWebDriver' });
      this.sessionId = (await create()).sessionId;
      await this.command('POST', '/timeouts', { script: WAIT_TIMEOUT_MS });
    } catch (error) {
      await this.stop();
      throw error;
    }
    return this;
  }

  command(method, path, body) {
    return request(this.base, method, `/session/${this.sessionId}${path}`, body);
  }

  execute(script, args = []) {
    return this.command('POST', '/execute/sync', { script, args });
  }

  executeAsync(script, args = []) {
    return this.command('POST', '/execute/async', { script, args });
  }

  url() {
    return this.command('GET', '/url');
  }

  // The application's process id: the driver's only child.
  appPid() {
    const tasks = `/proc/${this.driver.pid}/task`;
    const children = readdirSync(tasks).flatMap((task) =>
      readFileSync(`${tasks}/${task}/children`, 'utf8').trim().split(/\s+/).filter(Boolean),
    );
    if (children.length !== 1) throw new Error(`expected one application process, found ${children.length}`);
    return Number(children[0]);
  }

  // Calls a command through the bridge script the page uses; answers {ok, value} or
  // {ok: false, error}.
  invoke(cmd, args = {}) {
    return this.executeAsync(`${BRIDGE_CALL}
       const [cmd, args, done] = arguments;
       bridgeCall(cmd, JSON.stringify(args), done);`, [cmd, args]);
  }

  // Runs a script in the frame `element` (as execute returned it), then returns to the top frame.
  async executeAsyncInFrame(element, script, args = []) {
    await this.command('POST', '/frame', { id: element });
    try {
      return await this.executeAsync(script, args);
    } finally {
      await this.command('POST', '/frame', { id: null });
    }
  }

  // The page sets this marker once it has built itself.
  waitReady() {
    return waitFor(() => this.execute('return document.documentElement.dataset.ready === "true";'), {
      what: 'the page to be ready',
    });
  }

  async stop() {
    let app = null;
    try {
      app = processIdentity(this.appPid());
    } catch {
      // No application process (any more): nothing of it to end.
    }
    if (this.sessionId) {
      await request(this.base, 'DELETE', `/session/${this.sessionId}`).catch(() => {});
      this.sessionId = null;
    }
    // The driver ends the application once the session is deleted, sometimes only after it has
    // answered; a driver stopped before then leaves the application running, and holding the test
    // runner's output open, so the run never ends.
    if (app) {
      await waitFor(() => !isRunning(app), { timeoutMs: 10_000, what: 'the application to end' }).catch(() => {});
      if (isRunning(app)) process.kill(app.pid, 'SIGKILL');
    }
    if (this.driver.exitCode === null && this.driver.signalCode === null) {
      const ended = new Promise((resolve) => this.driver.once('exit', resolve));
      this.driver.kill('SIGTERM');
      await ended;
    }
    if (this.root) await removeRunFolders(this.root);
  }
}
