// The updates module's one entry: the client over the backend, and the dialog over the client.
import { createUpdaterClient } from "./client";
import { openUpdateDialog } from "./dialog";

export interface DesktopUpdates {
  open(): void;
}

// `prepare` answers whether an install may start now (settings saved, tracker locked).
export async function createDesktopUpdater(prepare: () => Promise<boolean>): Promise<DesktopUpdates> {
  const client = await createUpdaterClient(prepare);
  return { open: () => openUpdateDialog(client) };
}
