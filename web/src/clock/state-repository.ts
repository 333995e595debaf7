// The clock document's three backend commands, each answered as a result record whose document
// has passed the page's own rules.
import { invoke } from "../dom";
import { validateState, type Data, type Result } from "../device-time";
import { knownErrorCode, type ErrorCode } from "../shared";

export interface StateSnapshot {
  revision: string;
  data: Data | null;
}

export type StateFailure = Extract<ErrorCode, "unavailable" | "denied" | "failed" | "conflict" | "invalid-data">;

export type StateResult = Result<StateSnapshot, StateFailure>;

export interface StateRepository {
  read(): Promise<StateResult>;
  commit(expected: string, data: Data): Promise<StateResult>;
  clear(expected: string): Promise<StateResult>;
}

export interface StateCommandOptions {
  call?: (command: string, args: object) => Promise<unknown>;
  now?: () => number;
}

// The codes the state commands answer with; any other reads as "failed".
const stateFailures: readonly ErrorCode[] = ["unavailable", "denied", "failed", "conflict", "invalid-data"] satisfies StateFailure[];

export async function callStateCommand(
  command: string,
  args: object,
  options: StateCommandOptions = {},
): Promise<StateResult> {
  const call = options.call ?? invoke;
  const now = options.now ?? Date.now;
  let answer: unknown;
  try {
    answer = await call(command, args);
  } catch (rejection) {
    const code = knownErrorCode(rejection);
    return { ok: false, reason: stateFailures.includes(code) ? (code as StateFailure) : "failed" };
  }
  if (typeof answer !== "object" || answer === null) return { ok: false, reason: "failed" };
  const { revision, data } = answer as { revision?: unknown; data?: unknown };
  if (typeof revision !== "string") return { ok: false, reason: "invalid-data" };
  if (data === null) return { ok: true, value: { revision, data: null } };
  const checked = validateState(data, now());
  if (!checked.ok) return { ok: false, reason: "invalid-data" };
  return { ok: true, value: { revision, data: checked.value } };
}

export interface StateRepositoryOptions extends StateCommandOptions {
  // The backend resets the desktop options with the clock; the page's copy must follow.
  onCleared?: () => void;
}

export function createStateRepository(options: StateRepositoryOptions = {}): StateRepository {
  return {
    read: () => callStateCommand("read_state", {}, options),
    commit: (expected, data) => callStateCommand("commit_state", { expected, data }, options),
    clear: async (expected) => {
      const result = await callStateCommand("clear_state", { expected }, options);
      if (result.ok) options.onCleared?.();
      return result;
    },
  };
}
