// The page's live copy of the backend's update state, and the one way to ask for a change.
import { invoke, listen } from "../dom";
import { UpdateSnapshot, type UpdateRequest } from "./snapshot";

export interface UpdaterClient {
  snapshot(): UpdateSnapshot;
  // Listeners are called without arguments after every change of the snapshot.
  subscribe(listener: () => void): () => void;
  // Resolves once the answer replaced the snapshot; rejects with the backend's error text.
  request(request: UpdateRequest): Promise<void>;
}

// Answers an install may not start with; the page makes it itself.
export const saveFirst = "save-first";
// The page's own text for an answer that is no snapshot.
export const invalidResponse = "invalid-response";

async function send(request: UpdateRequest): Promise<UpdateSnapshot> {
  const parsed = UpdateSnapshot.safeParse(await invoke("desktop_update", { request }));
  if (!parsed.success) throw invalidResponse;
  return parsed.data;
}

export async function createUpdaterClient(prepare: () => Promise<boolean>): Promise<UpdaterClient> {
  let current = await send({ op: "status" });
  const listeners = new Set<() => void>();
  const replace = (next: UpdateSnapshot): void => {
    current = next;
    for (const listener of [...listeners]) listener();
  };

  await listen("desktop-update-state", ({ payload }) => {
    // A payload of another shape leaves the dialog as it was.
    const parsed = UpdateSnapshot.safeParse(payload);
    if (parsed.success) replace(parsed.data);
  });

  return {
    snapshot: () => current,
    subscribe: (listener) => {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    request: async (request) => {
      // Unsaved settings or an unlocked tracker would not survive the restart an install makes.
      if (request.op === "install" && !(await prepare())) throw saveFirst;
      replace(await send(request));
    },
  };
}
