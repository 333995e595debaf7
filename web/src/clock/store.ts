// The page's single owner of the clock document: applies edits one at a time, commits each with
// the revision last seen, re-reads after a conflict, protects stored data it cannot read, and
// restores backups with a rollback. Views call it and redraw on its "change" event.
import {
  SettingsBackup,
  defaultPreferences,
  parseSettingsBackup,
  withLastKnownTimeZone,
  type BackupFailure,
  type Preferences,
  type Result,
  type Session,
} from "../device-time";
import type { StateRepository, StateSnapshot } from "./state-repository";

export type SavingState = "session-only" | "saving" | "saved" | "failed" | "protected";

export const storeMessages = {
  history:
    "History from another version is saved here. Open that version to back it up or delete it before saving in this app.",
  unreadable: "Cannot read saved data. The clock still works for this visit. Existing data is unchanged.",
  adopted: "Settings updated from another window.",
  rereadFailed: "Storage changed or became unavailable. Saving is paused; reload to retry.",
  commitConflict: "Another window changed your settings. Your last edit was not saved. Review and try again.",
  commitFailed: "Could not save. Previous settings are kept. Retry or save a backup.",
  cleared: "App data deleted. Exported files and device backups are kept.",
  clearConflict: "Data changed in another window. Reload before deleting.",
  clearFailed: "Deletion failed. Saved data may remain. Retry after storage becomes available.",
} as const;

export const retentionMs = 7_776_000_000;

// Recording sessions stay; ended ones older than the retention period go.
export function pruneSessions(sessions: readonly Session[], now: number): Session[] {
  return sessions.filter((session) => session.status === "recording" || session.endedAtMs > now - retentionMs);
}

export interface ClockStoreOptions {
  now?: () => number;
}

export class ClockStore extends EventTarget {
  readonly repository: StateRepository;
  // Recorded clock history is not offered in this build.
  readonly historyAvailable = false;
  preferences: Preferences = defaultPreferences();
  sessions: Session[] = [];
  saving: SavingState = "session-only";
  // Counts every message the store gives, the same text again included, so that a view can tell
  // a new message from one it has shown already.
  messageSerial = 0;
  #message = "";
  // "empty" until the first write; "reset-invalid-state" or "unavailable" after a failed first read.
  revision = "empty";
  readonly #now: () => number;
  #queue: Promise<unknown> = Promise.resolve();

  get message(): string {
    return this.#message;
  }

  set message(text: string) {
    this.#message = text;
    this.messageSerial += 1;
  }

  constructor(repository: StateRepository, options: ClockStoreOptions = {}) {
    super();
    this.repository = repository;
    this.#now = options.now ?? Date.now;
  }

  changed(): void {
    this.dispatchEvent(new Event("change"));
  }

  async load(): Promise<void> {
    const result = await this.repository.read();
    if (result.ok) {
      this.#use(result.value);
    } else {
      this.saving = "protected";
      // Only a stored state the backend itself finds invalid may be cleared without its revision.
      this.revision = result.reason === "invalid-data" ? "reset-invalid-state" : "unavailable";
      this.message = storeMessages.unreadable;
    }
    this.changed();
    this.prune();
  }

  update(edit: (preferences: Preferences) => Preferences): Promise<boolean> {
    return this.#enqueue(async () => {
      this.preferences = edit(structuredClone(this.preferences));
      this.changed();
      return this.#write();
    });
  }

  // Stores the device's zone as the last known one, unless the document cannot hold it.
  followTimeZone(zone: string): Promise<boolean> {
    return this.#enqueue(async () => {
      const preferences = withLastKnownTimeZone(this.preferences, zone);
      if (preferences === this.preferences) return false;
      this.preferences = preferences;
      this.changed();
      return this.#write();
    });
  }

  retry(): Promise<boolean> {
    return this.#enqueue(() => this.#write());
  }

  externalChange(): Promise<void> {
    return this.#enqueue(async () => {
      const result = await this.repository.read();
      if (!result.ok) {
        this.saving = "protected";
        this.message = storeMessages.rereadFailed;
      } else if (result.value.revision !== this.revision) {
        this.#use(result.value);
        this.message = storeMessages.adopted;
      }
      this.changed();
    });
  }

  forget(): Promise<boolean> {
    return this.#enqueue(async () => {
      const result = await this.repository.clear(this.revision);
      if (!result.ok) {
        this.message = result.reason === "conflict" ? storeMessages.clearConflict : storeMessages.clearFailed;
        this.changed();
        return false;
      }
      this.revision = result.value.revision;
      this.preferences = defaultPreferences();
      this.sessions = [];
      this.saving = "session-only";
      this.message = storeMessages.cleared;
      this.changed();
      return true;
    });
  }

  restore(backup: SettingsBackup): Promise<boolean> {
    return this.#enqueue(async () => {
      const checked = parseSettingsBackup(JSON.stringify(backup), this.#now());
      if (!checked.ok || checked.value.kind !== "settings") return false;
      const kept = { preferences: structuredClone(this.preferences), sessions: structuredClone(this.sessions) };
      const { schedule, lastKnownTimeZone, display, sound } = checked.value.settings;
      this.preferences = { ...this.preferences, schedule, lastKnownTimeZone, display, sound };
      const saved = await this.#write();
      // A conflict shows the re-read document instead, and "protected" keeps the restore unsaved.
      if (!saved && this.saving === "failed") {
        this.preferences = kept.preferences;
        this.sessions = kept.sessions;
      }
      this.changed();
      return saved;
    });
  }

  prune(): void {
    // The list is always empty in this build, so nothing is left to commit.
    this.sessions = pruneSessions(this.sessions, this.#now());
  }

  // Raises the schema library's error when the preferences do not form a valid backup.
  export(): SettingsBackup {
    const { schedule, lastKnownTimeZone, display, sound } = this.preferences;
    return SettingsBackup.parse({
      format: "nimbrel-backup",
      schemaVersion: 1,
      createdAtMs: this.#now(),
      settings: { schedule, lastKnownTimeZone, display, sound },
      kind: "settings",
    });
  }

  previewImport(text: string): Result<SettingsBackup, BackupFailure> {
    return parseSettingsBackup(text, this.#now());
  }

  // Each operation starts after the previous one settled, raised or not, and its caller gets its
  // own outcome; so no edit is committed with a revision another edit is about to replace.
  #enqueue<T>(operation: () => Promise<T>): Promise<T> {
    const run = this.#queue.then(operation, operation);
    this.#queue = run.catch(() => undefined);
    return run;
  }

  #use(snapshot: StateSnapshot): void {
    this.revision = snapshot.revision;
    const data = snapshot.data;
    if (data?.preferences.storage.historyEnabled === true) {
      this.preferences = defaultPreferences();
      this.sessions = [];
      this.saving = "protected";
      this.message = storeMessages.history;
      return;
    }
    this.preferences = data?.preferences ?? defaultPreferences();
    this.sessions = data?.sessions ?? [];
    this.saving = data === null ? "session-only" : "saved";
  }

  async #write(): Promise<boolean> {
    if (this.saving === "protected") return false;
    this.saving = "saving";
    this.changed();
    const result = await this.repository.commit(this.revision, {
      schemaVersion: 1,
      preferences: this.preferences,
      sessions: this.sessions,
    });
    if (result.ok) {
      // The store keeps its own document; only the revision is adopted.
      this.revision = result.value.revision;
      this.saving = "saved";
    } else if (result.reason === "conflict") {
      const reread = await this.repository.read();
      if (reread.ok) this.#use(reread.value);
      else this.saving = "protected";
      this.message = storeMessages.commitConflict;
    } else {
      this.saving = "failed";
      this.message = storeMessages.commitFailed;
    }
    this.changed();
    return result.ok;
  }
}
