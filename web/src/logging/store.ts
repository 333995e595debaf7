// The page's view of the tracker. Every request goes through `run`, one at a time; a lock from
// anywhere clears the records from the page at once and makes any answer still on its way count
// for nothing. An answer the page cannot check hides the records and locks the tracker.
import type { ClockPort } from "./clock-port";
import { messageForCode, storeTexts } from "./messages";
import { acceptRecords, passphraseAcceptable } from "./rules";
import { TrackerResponse, type DailyLog, type TrackerRecords } from "./schemas";

// The four tracker commands; a rejection carries the backend's error code.
export interface TrackerPort {
  request(request: object): Promise<unknown>;
  readBackup?: () => Promise<unknown>;
  saveBackup?: (text: string) => Promise<unknown>;
  convertLegacy?: (passphrase: string) => Promise<unknown>;
}

export type TrackerState = "off" | "locked" | "unlocked" | "unavailable";

export type UnlockedValue = Omit<Extract<TrackerResponse, { state: "unlocked" }>, "backup">;
export type TrackerValue = Exclude<TrackerResponse, { state: "unlocked" }> | UnlockedValue;

export const forgetPhrase = "DELETE LOCAL LOGS";

type Op = "lock" | "enroll" | "unlock" | "save" | "delete" | "change-secret" | "forget" | "export" | "preview-restore" | "restore";

const unlockedOps: ReadonlySet<Op> = new Set(["enroll", "unlock", "save", "change-secret", "export", "preview-restore", "restore"]);

type TrackerRequest = { op: Op } & Record<string, unknown>;

// The answer as it may be adopted for this request, or null.
function checkedAnswer(op: Op, answer: unknown, now: number): TrackerResponse | null {
  const parsed = TrackerResponse.safeParse(answer);
  if (!parsed.success) return null;
  const response = parsed.data;
  if (response.state === "unlocked") {
    if (!unlockedOps.has(op) || acceptRecords(response.records, now) === null) return null;
    if ((response.backup !== undefined) !== (op === "export")) return null;
    if ((response.preview !== undefined) !== (op === "preview-restore")) return null;
    return response;
  }
  if (unlockedOps.has(op)) return null;
  if ((op === "delete" || op === "forget") && response.state !== "off") return null;
  return response;
}

function codeOf(rejection: unknown): string {
  return typeof rejection === "string" ? rejection : "failed";
}

class InvalidResponse {}

export class TrackerStore extends EventTarget {
  value: TrackerValue | null = null;
  generation = 0;
  busy = false;
  message = "";
  backupFile: string | null = null;
  encryptedExport: string | null = null;

  constructor(
    readonly port: TrackerPort,
    readonly clock: ClockPort | null = null,
    readonly now: () => number = Date.now,
  ) {
    super();
  }

  get state(): TrackerState {
    return this.value?.state ?? "unavailable";
  }

  get filesAvailable(): boolean {
    return this.port.readBackup !== undefined && this.port.saveBackup !== undefined;
  }

  get migrationAvailable(): boolean {
    return this.port.convertLegacy !== undefined;
  }

  snapshot(): TrackerValue | null {
    return this.value === null ? null : structuredClone(this.value);
  }

  private changed(): void {
    this.dispatchEvent(new Event("change"));
  }

  private setMessage(message: string): void {
    this.message = message;
    this.changed();
  }

  private unlockedValue(): UnlockedValue | null {
    return this.value?.state === "unlocked" ? this.value : null;
  }

  invalidate(message: string = storeTexts.invalidated): void {
    this.encryptedExport = null;
    this.generation += 1;
    if (this.value !== null) {
      this.value = { state: this.value.state === "off" ? "off" : "locked", revision: this.value.revision, records: null, lease: null };
    }
    this.busy = false;
    this.message = message;
    this.changed();
  }

  private async run(request: TrackerRequest, success: string): Promise<boolean> {
    if (this.busy) return false;
    const generation = this.generation;
    this.busy = true;
    this.message = "";
    this.changed();
    try {
      const answer = await this.port.request(request);
      if (this.generation !== generation) return false;
      const response = checkedAnswer(request.op, answer, this.now());
      if (response === null) throw new InvalidResponse();
      if (response.state === "unlocked") {
        this.encryptedExport = response.backup ?? null;
        const { backup: _backup, ...rest } = response;
        this.value = rest;
      } else {
        this.value = response;
      }
      this.message = success;
      return true;
    } catch (rejection) {
      if (this.generation !== generation) return false;
      const code = rejection instanceof InvalidResponse ? "invalid-response" : codeOf(rejection);
      if (request.op === "delete" || (code !== "failed" && code !== "invalid-data")) {
        await this.lockAfterFailure(messageForCode(code));
      } else {
        this.message = messageForCode(code);
      }
      return false;
    } finally {
      if (this.generation === generation) {
        this.busy = false;
        this.changed();
      }
    }
  }

  // The records leave the page first; the backend's lock answer only says what is stored.
  private async lockAfterFailure(message: string): Promise<void> {
    this.invalidate(message);
    const generation = this.generation;
    this.busy = true;
    this.changed();
    try {
      const answer = await this.port.request({ op: "lock" });
      const response = TrackerResponse.safeParse(answer);
      if (this.generation === generation && response.success && response.data.state !== "unlocked") {
        this.value = response.data;
      }
    } catch {
      // The page is locked already; what the backend says to the lock changes nothing.
    }
    if (this.generation === generation) {
      this.busy = false;
      this.changed();
    }
  }

  refresh(): Promise<boolean> {
    this.invalidate("");
    return this.run({ op: "lock" }, "");
  }

  lock(): Promise<boolean> {
    this.invalidate();
    return this.run({ op: "lock" }, storeTexts.locked);
  }

  async enroll(passphrase: string, consent: boolean): Promise<boolean> {
    if (this.value === null || !passphraseAcceptable(passphrase) || !consent) {
      this.setMessage(storeTexts.enrollRefused);
      return false;
    }
    return this.run({ op: "enroll", expected: this.value.revision, secret: passphrase, consent }, storeTexts.enrolled);
  }

  async unlock(passphrase: string): Promise<boolean> {
    if (this.value === null) return false;
    return this.run({ op: "unlock", expected: this.value.revision, secret: passphrase }, storeTexts.unlocked);
  }

  async putDay(log: DailyLog): Promise<boolean> {
    const value = this.unlockedValue();
    if (value === null) return false;
    const { dailyLogs } = value.records;
    if (dailyLogs.some((other) => other.date === log.date && other.id !== log.id)) {
      this.setMessage(storeTexts.duplicateDate);
      return false;
    }
    const replaced = dailyLogs.some((other) => other.id === log.id);
    const logs = replaced ? dailyLogs.map((other) => (other.id === log.id ? log : other)) : [...dailyLogs, log];
    return this.saveRecords({ ...value.records, dailyLogs: logs }, storeTexts.daySaved);
  }

  async deleteDay(id: string): Promise<boolean> {
    const value = this.unlockedValue();
    if (value === null) return false;
    const logs = value.records.dailyLogs.filter((log) => log.id !== id);
    return this.saveRecords({ ...value.records, dailyLogs: logs }, storeTexts.dayDeleted);
  }

  private async saveRecords(records: TrackerRecords, success: string): Promise<boolean> {
    const value = this.unlockedValue();
    if (value === null) return false;
    const accepted = acceptRecords(records, this.now());
    if (accepted === null) {
      this.setMessage(storeTexts.recordsRefused);
      return false;
    }
    return this.run({ op: "save", expected: value.revision, lease: value.lease, records: accepted }, success);
  }

  async deleteLogs(): Promise<boolean> {
    const value = this.unlockedValue();
    if (value === null) return false;
    return this.run({ op: "delete", expected: value.revision, lease: value.lease }, storeTexts.logsDeleted);
  }

  async changeSecret(current: string, next: string): Promise<boolean> {
    const value = this.unlockedValue();
    if (value === null || !passphraseAcceptable(next)) return false;
    return this.run(
      { op: "change-secret", expected: value.revision, lease: value.lease, old: current, secret: next },
      storeTexts.secretChanged,
    );
  }

  async forget(confirmation: string): Promise<boolean> {
    if (this.value === null || confirmation !== forgetPhrase) return false;
    return this.run({ op: "forget", expected: this.value.revision, confirmation }, storeTexts.forgotten);
  }

  async previewRestore(passphrase: string): Promise<boolean> {
    const value = this.unlockedValue();
    if (value === null || this.backupFile === null) return false;
    return this.run(
      { op: "preview-restore", expected: value.revision, lease: value.lease, backup: this.backupFile, secret: passphrase },
      storeTexts.previewed,
    );
  }

  async restore(): Promise<boolean> {
    const value = this.unlockedValue();
    if (value === null || value.preview === undefined) return false;
    const done = await this.run(
      { op: "restore", expected: value.revision, lease: value.lease, token: value.preview.token },
      storeTexts.restored,
    );
    if (done) {
      this.backupFile = null;
      this.changed();
    }
    return done;
  }

  // The export text goes to the save command exactly once and does not stay on the page.
  async exportBackup(passphrase: string): Promise<boolean> {
    const value = this.unlockedValue();
    const save = this.port.saveBackup;
    if (value === null || save === undefined) return false;
    const prepared = await this.run(
      { op: "export", expected: value.revision, lease: value.lease, secret: passphrase },
      storeTexts.exported,
    );
    if (!prepared) return false;
    const text = this.encryptedExport;
    this.encryptedExport = null;
    if (text === null) return false;
    try {
      const saved = (await save(text)) === true;
      this.setMessage(saved ? storeTexts.backupSaved : storeTexts.backupCanceled);
      return saved;
    } catch {
      this.setMessage(storeTexts.backupSaveFailed);
      return false;
    }
  }

  async chooseBackup(): Promise<boolean> {
    const read = this.port.readBackup;
    if (read === undefined) return false;
    try {
      const answer = await read();
      this.backupFile = typeof answer === "string" ? answer : null;
      this.setMessage(this.backupFile === null ? storeTexts.noBackupChosen : storeTexts.backupChosen);
      return this.backupFile !== null;
    } catch {
      this.backupFile = null;
      this.setMessage(storeTexts.backupUnreadable);
      return false;
    }
  }

  clearBackup(): void {
    this.backupFile = null;
    const value = this.unlockedValue();
    if (value !== null && value.preview !== undefined) {
      const { preview: _preview, ...rest } = value;
      this.value = rest;
    }
    this.changed();
  }

  async convertLegacy(passphrase: string): Promise<boolean> {
    const convert = this.port.convertLegacy;
    if (convert === undefined || !passphraseAcceptable(passphrase)) return false;
    try {
      const answer = await convert(passphrase);
      this.backupFile = typeof answer === "string" ? answer : null;
      this.setMessage(this.backupFile === null ? storeTexts.legacyCanceled : storeTexts.legacyImported);
      return this.backupFile !== null;
    } catch {
      this.backupFile = null;
      this.setMessage(storeTexts.legacyRefused);
      return false;
    }
  }
}
