// The page's only way to the desktop layer: command calls through the desktop layer's bridge
// script, which only the top frame has and which the page reaches with a cancelable call event on
// its document (`{id, cmd, args}`) and an answer event (`{id, ok, value}` or `{id, ok, error}`),
// and events that the desktop layer delivers by evaluating
// `window.__nimbrelEvents.dispatch(name, payload)`. The names are shared facts. Arguments and
// answers travel as JSON text, so the page holds exactly what the backend wrote.
import { sharedFacts } from "../shared";

const { callEvent, answerEvent, eventHook } = sharedFacts.bridge;

export interface NativeEvent {
  event: string;
  payload: unknown;
}

export type EventHandler = (event: NativeEvent) => void;

export type Unlisten = () => void;

interface EventHub {
  dispatch(name: string, payload: unknown): void;
}

declare global {
  interface Window {
    readonly __nimbrelEvents?: EventHub;
  }
}

// One entry object per registration, so the same handler may be registered twice and each
// unlisten removes exactly its own registration.
const registrations = new Map<string, Array<{ handler: EventHandler }>>();

function dispatch(name: string, payload: unknown): void {
  const entries = registrations.get(name);
  if (entries === undefined) return;
  let failure: { error: unknown } | null = null;
  // A copy, so a handler that unlistens does not make the next one skipped.
  for (const { handler } of [...entries]) {
    try {
      handler({ event: name, payload });
    } catch (error) {
      // One failing view must not keep the event from the others; the first error still
      // reaches the desktop layer's evaluation.
      failure ??= { error };
    }
  }
  if (failure !== null) throw failure.error;
}

// Fixed for the page's whole life: nothing loaded later can replace the entry point.
Object.defineProperty(window, eventHook, {
  value: Object.freeze({ dispatch }),
  writable: false,
  configurable: false,
  enumerable: false,
});

interface Pending {
  resolve(value: unknown): void;
  reject(text: string): void;
}

const pending = new Map<number, Pending>();
let lastCall = 0;

function settle(detail: unknown): void {
  if (typeof detail !== "object" || detail === null || !("id" in detail) || typeof detail.id !== "number") return;
  const call = pending.get(detail.id);
  if (call === undefined) return;
  pending.delete(detail.id);
  if ("ok" in detail && detail.ok === true && "value" in detail && typeof detail.value === "string") {
    try {
      call.resolve(JSON.parse(detail.value));
    } catch {
      call.reject("answer is not JSON");
    }
  } else {
    call.reject("error" in detail && typeof detail.error === "string" ? detail.error : String(detail));
  }
}

document.addEventListener(answerEvent, (event) => settle((event as CustomEvent<unknown>).detail));

// Resolves with the command's JSON answer; rejects with its error code (or the desktop layer's
// refusal text) as a plain string.
export function invoke(cmd: string, args: object = {}): Promise<unknown> {
  return new Promise((resolve, reject) => {
    let text: string;
    try {
      text = JSON.stringify(args);
    } catch (error) {
      reject(error instanceof Error ? error.message : String(error));
      return;
    }
    const id = ++lastCall;
    pending.set(id, { resolve, reject });
    const taken = !document.dispatchEvent(
      new CustomEvent(callEvent, { detail: { id, cmd, args: text }, cancelable: true }),
    );
    if (!taken && pending.delete(id)) reject("Command bridge unavailable.");
  });
}

function unregister(event: string, entry: { handler: EventHandler }): boolean {
  const entries = registrations.get(event);
  const index = entries?.indexOf(entry) ?? -1;
  if (entries === undefined || index < 0) return false;
  entries.splice(index, 1);
  if (entries.length === 0) registrations.delete(event);
  return true;
}

export async function listen(event: string, handler: EventHandler): Promise<Unlisten> {
  const entry = { handler };
  const entries = registrations.get(event) ?? [];
  entries.push(entry);
  registrations.set(event, entries);
  try {
    await invoke("event:listen", { event });
  } catch (code) {
    unregister(event, entry);
    throw code;
  }
  return () => {
    if (!unregister(event, entry)) return;
    // The handler is already gone on this side; a refused unlisten leaves the page nothing to do.
    invoke("event:unlisten", { event }).catch(() => undefined);
  };
}
