// The page's only way to the desktop layer: command calls through WebKit's script message
// handler "nimbrel", and events that the desktop layer delivers by evaluating
// `window.__nimbrelEvents.dispatch(name, payload)`. Both names are shared facts.
import { sharedFacts } from "../shared";

const { messageHandler, eventHook } = sharedFacts.bridge;

export interface NativeEvent {
  event: string;
  payload: unknown;
}

export type EventHandler = (event: NativeEvent) => void;

export type Unlisten = () => void;

interface CommandHandler {
  postMessage(message: { cmd: string; args: object }): Promise<unknown>;
}

interface EventHub {
  dispatch(name: string, payload: unknown): void;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Partial<Record<string, CommandHandler>> };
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

function rejectionText(error: unknown): string {
  if (typeof error === "string") return error;
  if (typeof error === "object" && error !== null && "message" in error && typeof error.message === "string") {
    return error.message;
  }
  return String(error);
}

// Resolves with the command's JSON answer; rejects with its error code (or the desktop layer's
// refusal text) as a plain string.
export async function invoke(cmd: string, args: object = {}): Promise<unknown> {
  try {
    const handler = window.webkit?.messageHandlers?.[messageHandler];
    if (handler === undefined) throw new Error("Command bridge unavailable.");
    return await handler.postMessage({ cmd, args });
  } catch (error) {
    throw rejectionText(error);
  }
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
