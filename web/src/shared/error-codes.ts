// The error codes the backend answers with, as the page knows them.
export const errorCodes = [
  "unavailable",
  "failed",
  "invalid-data",
  "conflict",
  "locked",
  "authentication",
  "protected-version",
  "denied",
  "logging-active",
  // Update codes.
  "busy",
  "stale-update",
  "not-downloaded",
  "configuration",
  "network",
  "too-large",
  "invalid-manifest",
  "untrusted-package",
  "unsupported",
  "invalid-package",
  "install-failed",
  "cancelled",
] as const;

export type ErrorCode = (typeof errorCodes)[number];

const known: ReadonlySet<unknown> = new Set(errorCodes);

// A rejection that is no code of ours (the framework's own refusal texts, a thrown error) reads
// as "failed".
export function knownErrorCode(rejection: unknown): ErrorCode {
  return known.has(rejection) ? (rejection as ErrorCode) : "failed";
}
