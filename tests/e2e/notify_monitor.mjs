// Watches the session bus for calls to the notification service's Notify method (through
// dbus-monitor) and reads their arguments, so a test sees exactly what the application asked the
// notification daemon to show.
import { execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';

import { waitFor } from './webdriver.mjs';

const run = promisify(execFile);
const MATCH = "interface='org.freedesktop.Notifications',member='Notify'";

// Thrown when a message's printed arguments end early: its rest has not arrived yet.
class Incomplete extends Error {}

// One printed value of dbus-monitor's output, starting at lines[at]; answers [value, next index].
function readValue(lines, at) {
  const line = lines[at];
  if (line === undefined) throw new Incomplete();
  if (line === 'array [') {
    const items = [];
    let next = at + 1;
    while (lines[next] !== ']') {
      const [item, after] = readValue(lines, next);
      items.push(item);
      next = after;
    }
    return [items, next + 1];
  }
  if (line === 'dict entry(') {
    const [key, afterKey] = readValue(lines, at + 1);
    const [value, afterValue] = readValue(lines, afterKey);
    if (lines[afterValue] === undefined) throw new Incomplete();
    if (lines[afterValue] !== ')') throw new Error(`unexpected dbus-monitor line: ${lines[afterValue]}`);
    return [[key, value], afterValue + 1];
  }
  const variant = /^variant\s+(.*)$/.exec(line);
  if (variant) return readValue([...lines.slice(0, at), variant[1], ...lines.slice(at + 1)], at);
  const string = /^string "(.*)"$/.exec(line);
  if (string) return [string[1], at + 1];
  const number = /^(?:u?int(?:16|32|64)|byte|double) (\S+)$/.exec(line);
  if (number) return [Number(number[1]), at + 1];
  const boolean = /^boolean (true|false)$/.exec(line);
  if (boolean) return [boolean[1] === 'true', at + 1];
  throw new Error(`unexpected dbus-monitor line: ${line}`);
}

// The complete Notify calls in dbus-monitor's output, in bus order.
export function parseNotifyCalls(output) {
  // A line without its end may still be growing.
  const lines = output.slice(0, output.lastIndexOf('\n') + 1).split('\n');
  const messages = [];
  for (const line of lines) {
    if (line !== '' && !line.startsWith(' ')) {
      messages.push({ header: line, body: [] });
    } else if (line.trim() !== '' && messages.length > 0) {
      messages.at(-1).body.push(line.trim());
    }
  }
  const calls = [];
  for (const { header, body: printed } of messages) {
    if (!header.startsWith('method call ') || !/ member=Notify$/.test(header)) continue;
    const args = [];
    try {
      for (let at = 0; args.length < 8; ) {
        const [value, next] = readValue(printed, at);
        args.push(value);
        at = next;
      }
    } catch (error) {
      if (error instanceof Incomplete) continue;
      throw error;
    }
    const [appName, replacesId, icon, summary, body, actions, hints, expireTimeout] = args;
    calls.push({
      // The bus daemon's wall-clock time when the call passed through it.
      atMs: Number(/ time=(\d+\.\d+) /.exec(header)[1]) * 1000,
      sender: / sender=(\S+) /.exec(header)[1],
      appName,
      replacesId,
      icon,
      summary,
      body,
      actions,
      hints: Object.fromEntries(hints),
      expireTimeout,
    });
  }
  return calls;
}

export class NotifyMonitor {
  #process;
  #output = '';

  constructor(process) {
    this.#process = process;
    process.stdout.setEncoding('utf8');
    process.stdout.on('data', (chunk) => {
      this.#output += chunk;
    });
  }

  // Starts watching; answers once the monitor sees every call on the bus.
  static async start() {
    const monitor = new NotifyMonitor(spawn('dbus-monitor', [MATCH], { stdio: ['ignore', 'pipe', 'inherit'] }));
    // A connection that becomes a monitor gives up its unique name; from then on it sees everything.
    await waitFor(() => monitor.#output.includes('member=NameLost'), { what: 'dbus-monitor to become a monitor' });
    return monitor;
  }

  // Every Notify call seen so far.
  get calls() {
    return parseNotifyCalls(this.#output);
  }

  async stop() {
    const child = this.#process;
    if (child.exitCode !== null || child.signalCode !== null) return;
    const ended = new Promise((resolve) => child.once('exit', resolve));
    child.kill('SIGTERM');
    await ended;
  }
}

// Asks the notification service for its identity, which starts the daemon on demand; fails
// clearly when no daemon is installed for the bus to start.
export async function notificationServer() {
  const { stdout } = await run('dbus-send', [
    '--session',
    '--print-reply=literal',
    '--dest=org.freedesktop.Notifications',
    '/org/freedesktop/Notifications',
    'org.freedesktop.Notifications.GetServerInformation',
  ]);
  return stdout.trim().split(/\s+/)[0];
}
