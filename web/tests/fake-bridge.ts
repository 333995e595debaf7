// A stand-in for the desktop layer's bridge script: it takes the page's call events, records
// each call with its arguments read back from their JSON text, and answers through a replaceable
// responder as the script would (the answer as JSON text, a failure as its message).
import { sharedFacts } from "../src/shared";

const { callEvent, answerEvent } = sharedFacts.bridge;

export interface Call {
  cmd: string;
  args: object;
}

export type Responder = (call: Call) => Promise<unknown>;

export interface FakeBridge {
  calls: Call[];
  // The argument texts exactly as the page sent them.
  texts: string[];
  respond: Responder;
}

let installed: ((event: Event) => void) | null = null;

function answer(detail: object): void {
  document.dispatchEvent(new CustomEvent(answerEvent, { detail }));
}

export function uninstallFakeBridge(): void {
  if (installed !== null) document.removeEventListener(callEvent, installed);
  installed = null;
}

export function installFakeBridge(respond: Responder = async () => null): FakeBridge {
  uninstallFakeBridge();
  const bridge: FakeBridge = { calls: [], texts: [], respond };
  installed = (event: Event) => {
    const { id, cmd, args } = (event as CustomEvent<{ id: number; cmd: string; args: string }>).detail;
    event.preventDefault();
    bridge.texts.push(args);
    const call = { cmd, args: JSON.parse(args) as object };
    bridge.calls.push(call);
    Promise.resolve()
      .then(() => bridge.respond(call))
      .then(
        (value) => answer({ id, ok: true, value: JSON.stringify(value ?? null) }),
        (error: unknown) => answer({ id, ok: false, error: error instanceof Error ? error.message : String(error) }),
      );
  };
  document.addEventListener(callEvent, installed);
  return bridge;
}
