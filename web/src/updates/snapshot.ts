// The backend's update state as the page receives it: the answer of `desktop_update` and the
// payload of "desktop-update-state". Nothing that fails this shape replaces the page's copy.
import { z } from "../device-time";

export const phases = [
  "idle",
  "checking",
  "current",
  "available",
  "downloading",
  "ready",
  "installing",
  "installed",
  "error",
] as const;

export type Phase = (typeof phases)[number];

const byteCount = z.number().int().nonnegative();

export const UpdateSnapshot = z.strictObject({
  phase: z.enum(phases),
  currentVersion: z.string(),
  version: z.string().nullable(),
  notes: z.string().nullable(),
  token: z.string().nullable(),
  downloaded: byteCount,
  total: byteCount.nullable(),
  error: z.string().nullable(),
});

export type UpdateSnapshot = z.infer<typeof UpdateSnapshot>;

export type UpdateRequest =
  | { op: "status" | "check" | "cancel" }
  | { op: "download" | "install"; token: string };
