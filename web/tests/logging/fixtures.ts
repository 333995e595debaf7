// Tracker documents and answers, and a port that answers from a script and records every request.
import type { DailyLog, TrackerRecords } from "../../src/logging/schemas";
import type { TrackerPort } from "../../src/logging/store";

// 2027-01-15 12:00 UTC.
export const now = Date.UTC(2027, 0, 15, 12);
export const day = 86_400_000;

export const revision = (n: number): string => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
export const lease = "11111111-1111-4111-8111-111111111111";

let ids = 0;
export const freshId = (): string => `22222222-2222-4222-8222-${String((ids += 1)).padStart(12, "0")}`;

export function emptyRecords(): TrackerRecords {
  return { schemaVersion: 3, dailySessions: [], fastingSessions: [], entries: [], dailyLogs: [] };
}

export function dailyLog(date: string, fields: Partial<DailyLog> = {}): DailyLog {
  return { id: freshId(), date, timeZone: "UTC", weight: { value: 70.5, unit: "kg" }, followedPlan: true, ...fields };
}

export function records(logs: DailyLog[] = []): TrackerRecords {
  return { ...emptyRecords(), dailyLogs: logs };
}

export const off = (n = 1) => ({ state: "off", revision: revision(n), records: null, lease: null });
export const locked = (n = 1) => ({ state: "locked", revision: revision(n), records: null, lease: null });
export const unlocked = (n: number, documents: TrackerRecords = emptyRecords(), extra: object = {}) => ({
  state: "unlocked",
  revision: revision(n),
  records: documents,
  lease,
  ...extra,
});

export type Answer = unknown | { reject: unknown };

interface Pending {
  request: Record<string, unknown>;
  resolve: (value: unknown) => void;
  reject: (reason: unknown) => void;
}

// Answers each request with the next scripted answer ({ reject } rejects with its value); with
// `hold` set, requests wait in `pending` until the test settles them.
export class ScriptedPort implements TrackerPort {
  requests: Array<Record<string, unknown>> = [];
  script: Answer[] = [];
  pending: Pending[] = [];
  hold = false;
  files: string[] = [];
  readBackup?: () => Promise<unknown>;
  saveBackup?: (text: string) => Promise<unknown>;
  convertLegacy?: (passphrase: string) => Promise<unknown>;

  answer(...answers: Answer[]): this {
    this.script.push(...answers);
    return this;
  }

  ops(): unknown[] {
    return this.requests.map((request) => request.op);
  }

  request(request: object): Promise<unknown> {
    const copy = structuredClone(request) as Record<string, unknown>;
    this.requests.push(copy);
    if (this.hold) return new Promise((resolve, reject) => this.pending.push({ request: copy, resolve, reject }));
    const next = this.script.shift();
    if (typeof next === "object" && next !== null && "reject" in next) return Promise.reject(next.reject);
    return Promise.resolve(structuredClone(next));
  }
}

export const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
