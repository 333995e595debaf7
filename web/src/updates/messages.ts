// The texts the update dialog shows for the backend's phases and error codes.
import type { UpdateSnapshot } from "./snapshot";

export const updateMessages: Readonly<Record<string, string>> = {
  network: "Could not connect. Check your connection and try again.",
  "untrusted-package": "The update could not be verified. Nothing was installed.",
  "invalid-package": "The update file is invalid. Nothing was installed.",
  "invalid-manifest": "Update information is unavailable. Try again later.",
  "too-large": "The update file is larger than expected. Nothing was installed.",
  // Installing asks for no elevated rights: where the app's folder is not writable it fails at once.
  "install-failed":
    "The update could not be installed; this version is unchanged. If you cannot write to the app\u2019s folder, install the new version the way you installed this one (for example with cmake --install).",
  unsupported: "Updates are not available for this system.",
  "save-first": "Wait for your changes to save before updating.",
  "stale-update": "Check for updates again to continue.",
  denied: "Bring the app to the front and try again.",
};

// Codes without a text of their own ("busy", "failed", the framework's refusals) read as these.
export const requestFailed = "Could not finish the update. Please try again.";
const checkFailed = "Could not check for updates. Try again.";

export function messageOf(code: string | null): string | undefined {
  return code !== null && Object.hasOwn(updateMessages, code) ? updateMessages[code] : undefined;
}

export function requestMessage(code: string): string {
  return messageOf(code) ?? requestFailed;
}

export function statusText(snapshot: UpdateSnapshot): string {
  switch (snapshot.phase) {
    case "idle":
      return "Check when you want to update.";
    case "checking":
      return "Checking for updates\u2026";
    case "current":
      return "You\u2019re up to date.";
    case "available":
      return `Version ${snapshot.version ?? ""} is available.`;
    case "downloading":
      return "Downloading update\u2026";
    case "ready":
      return "Ready to install.";
    case "installing":
      return "Installing update\u2026";
    case "installed":
      return "Restarting\u2026";
    case "error":
      return messageOf(snapshot.error) ?? checkFailed;
  }
}
