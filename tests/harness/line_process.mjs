// Child processes of the harness tests. A program that cannot be started (a target that was not
// built, say) or that ends early fails the test at once, naming the program, instead of leaving
// it to wait for output that never comes.
import { spawn } from "node:child_process";
import { accessSync, constants } from "node:fs";
import { createInterface } from "node:readline";

// The program the environment variable names, checked before any test runs.
export function programFrom(variable) {
  const path = process.env[variable];
  if (!path) throw new Error(`${variable} must name the program to test`);
  try {
    accessSync(path, constants.X_OK);
  } catch (error) {
    throw new Error(`${variable}: cannot run ${path} (${error.code}); was it built?`);
  }
  return path;
}

// A process whose output lines can be awaited one predicate at a time. A wait fails as soon as
// the program cannot be started or its output has ended without the line.
export function lineProcess(command, args, env) {
  const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: ["pipe", "pipe", "inherit"] });
  const seen = [];
  let waiting = [];
  let ended = null;
  const end = (error) => {
    ended ??= error;
    for (const wait of waiting) wait.reject(ended);
    waiting = [];
  };
  child.once("error", (error) => end(new Error(`cannot start ${command}: ${error.message}`)));
  // Writes to a process that is gone fail; the waits report why.
  child.stdin.on("error", () => undefined);
  const lines = createInterface({ input: child.stdout });
  lines.on("line", (line) => {
    seen.push(line);
    for (const wait of [...waiting]) {
      if (wait.match(line)) {
        waiting.splice(waiting.indexOf(wait), 1);
        wait.resolve(line);
      }
    }
  });
  lines.on("close", () => end(new Error(`${command} ended its output before the line awaited`)));
  const closed = new Promise((resolve) => child.once("close", (code, signal) => resolve(code ?? signal)));
  return {
    child,
    seen,
    next(match) {
      const found = seen.find(match);
      if (found !== undefined) return Promise.resolve(found);
      if (ended) return Promise.reject(ended);
      return new Promise((resolve, reject) => waiting.push({ match, resolve, reject }));
    },
    send(line) {
      child.stdin.write(JSON.stringify(line) + "\n");
    },
    // Ends the input and answers the exit code (or the signal) once the process has gone; a
    // program that never started answers at once.
    close() {
      child.stdin.end();
      return closed;
    },
  };
}
