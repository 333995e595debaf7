// The page's copy of the desktop options, and the one way to change them.
import { invoke } from "../dom";
import type { DesktopOptions } from "../views";

export const noOptions = (): DesktopOptions => ({ background: false, notifications: false, autostart: false });

// Only an answer with exactly the three flags counts; anything else leaves all of them off.
export function parseOptions(value: unknown): DesktopOptions | null {
  if (typeof value !== "object" || value === null) return null;
  const { background, notifications, autostart, ...rest } = value as Record<string, unknown>;
  if (Object.keys(rest).length !== 0) return null;
  if (typeof background !== "boolean" || typeof notifications !== "boolean" || typeof autostart !== "boolean") return null;
  return { background, notifications, autostart };
}

export async function readDesktopOptions(): Promise<DesktopOptions> {
  try {
    return parseOptions(await invoke("desktop_options")) ?? noOptions();
  } catch {
    return noOptions();
  }
}

// The webview's own permission state decides once it is settled; while it is undecided the
// desktop layer says whether notifications can be shown.
async function notificationsGranted(): Promise<boolean> {
  const permission = typeof Notification === "undefined" ? "default" : Notification.permission;
  if (permission !== "default") return permission === "granted";
  return (await invoke("notification:is_permission_granted")) === true;
}

// Switching notifications on needs the permission first; without it nothing is sent.
export async function permitOptions(next: DesktopOptions, current: DesktopOptions): Promise<boolean> {
  if (!next.notifications || current.notifications) return true;
  if (await notificationsGranted()) return true;
  return (await invoke("notification:request_permission")) === "granted";
}
