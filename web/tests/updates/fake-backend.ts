// A stand-in for the backend's update command and event over the fake bridge: it records every
// request, answers through a replaceable responder and emits state events on demand.
import type { UpdateRequest, UpdateSnapshot } from "../../src/updates/snapshot";
import { installFakeBridge } from "../fake-bridge";

export function snapshot(fields: Partial<UpdateSnapshot> = {}): UpdateSnapshot {
  return {
    phase: "idle",
    currentVersion: "1.4.0",
    version: null,
    notes: null,
    token: null,
    downloaded: 0,
    total: null,
    error: null,
    ...fields,
  };
}

export const token = "0b7c2f9e-4d1a-4c3b-9f6e-2a8d5c1e7b40";

export const found = (fields: Partial<UpdateSnapshot> = {}) =>
  snapshot({ phase: "available", version: "1.5.0", notes: "Faster start.\nA clearer dial.", token, ...fields });

export interface FakeBackend {
  requests: UpdateRequest[];
  // The backend's current snapshot: the answer of every request the responder does not answer.
  state: unknown;
  respond: (request: UpdateRequest) => Promise<unknown>;
  emit(payload: unknown): void;
}

export function installFakeBackend(state: unknown = snapshot()): FakeBackend {
  const backend: FakeBackend = {
    requests: [],
    state,
    respond: async () => backend.state,
    emit: (payload) => window.__nimbrelEvents?.dispatch("desktop-update-state", payload),
  };
  installFakeBridge(async (call) => {
    if (call.cmd !== "desktop_update") return null;
    const { request } = call.args as { request: UpdateRequest };
    backend.requests.push(request);
    return backend.respond(request);
  });
  return backend;
}

// Lets the bridge's answers and the requests waiting on them run.
export const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
