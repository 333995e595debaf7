// The unlocked tracker: one check-in per day for the last 90 local days, the list of days, the
// deletion confirmation and the records that came from earlier versions (shown only).
import { deviceTimeZone } from "../device-time";
import { makeButton, makeElement, makeField, makeInput, makeParagraph, makeSelect } from "../dom";
import { actionRow, disclosure, errorLine, onSubmit, submitButton } from "./controls";
import { localDateOf } from "./rules";
import { DailyLog, type TrackerRecords } from "./schemas";
import type { TrackerStore } from "./store";

const dayCount = 90;

export interface DayInEdit {
  id: string;
  date: string;
  timeZone: string;
  weight: string;
  unit: "kg" | "lb";
  followed: "" | "yes" | "no";
}

// What the dialog keeps while it is open; the dialog owns it and redraws after each change.
export interface DialogLocal {
  dayInEdit: DayInEdit | null;
  pendingDeletion: null | "all" | string;
  closed: boolean;
}

export interface DayViewContext {
  store: TrackerStore;
  local: DialogLocal;
  render: () => void;
  content: HTMLElement;
}

// The date at noon UTC, formatted in UTC: a date never moves with the viewer's zone.
export function formatLogDate(date: string): string {
  return new Intl.DateTimeFormat(undefined, { timeZone: "UTC", year: "numeric", month: "short", day: "numeric" }).format(
    new Date(`${date}T12:00:00Z`),
  );
}

function lastUnit(records: TrackerRecords): "kg" | "lb" {
  const weighed = records.dailyLogs.filter((log) => log.weight !== null).sort((a, b) => b.date.localeCompare(a.date));
  return weighed[0]?.weight?.unit ?? "kg";
}

export function startEdit(context: DayViewContext, records: TrackerRecords, log: DailyLog | null): void {
  const timeZone = log?.timeZone ?? deviceTimeZone();
  context.local.dayInEdit = {
    id: log?.id ?? crypto.randomUUID(),
    timeZone,
    date: log?.date ?? localDateOf(context.store.now(), timeZone),
    weight: log?.weight === null || log === null ? "" : String(log.weight.value),
    unit: log?.weight?.unit ?? lastUnit(records),
    followed: log?.followedPlan === true ? "yes" : log?.followedPlan === false ? "no" : "",
  };
  context.local.pendingDeletion = null;
  context.render();
  context.content.querySelector("input")?.focus();
}

export function actionsRow(context: DayViewContext, records: TrackerRecords): HTMLDivElement {
  const row = actionRow("actions tracker-actions");
  row.append(
    makeButton("Add day", () => startEdit(context, records, null)),
    makeButton("Lock tracker", () => void context.store.lock(), "text-button"),
  );
  return row;
}

// The log the editor describes, or the reason it cannot be saved.
function editedLog(day: DayInEdit, now: number): { log: DailyLog } | { error: string } {
  const today = localDateOf(now, day.timeZone);
  if (day.date === "" || day.date > today || day.date < localDateOf(now, day.timeZone, dayCount - 1)) {
    return { error: "Choose a date within the last 90 days, including today." };
  }
  const invalid = { error: "Enter a valid weight or choose whether you followed your plan." };
  const value = day.weight.trim() === "" ? null : Number(day.weight);
  if (value !== null && !Number.isFinite(value)) return invalid;
  const parsed = DailyLog.safeParse({
    id: day.id,
    date: day.date,
    timeZone: day.timeZone,
    weight: value === null ? null : { value, unit: day.unit },
    followedPlan: day.followed === "" ? null : day.followed === "yes",
  });
  return parsed.success ? { log: parsed.data } : invalid;
}

export function dayEditor(context: DayViewContext, day: DayInEdit): HTMLFormElement {
  const { store } = context;
  const now = store.now();
  const form = makeElement("form", "daily-editor");
  form.noValidate = true;
  const date = makeInput("date", day.date);
  date.required = true;
  date.min = localDateOf(now, day.timeZone, dayCount - 1);
  date.max = localDateOf(now, day.timeZone);
  const weight = makeInput("number", day.weight);
  weight.min = "0.001";
  weight.step = "any";
  weight.inputMode = "decimal";
  const unit = makeSelect([["kg", "kg"], ["lb", "lb"]], day.unit);
  const followed = makeSelect([["", "Not recorded"], ["yes", "Yes"], ["no", "No"]], day.followed);
  const track = (control: HTMLInputElement | HTMLSelectElement, write: (text: string) => void): void => {
    for (const type of ["input", "change"]) control.addEventListener(type, () => write(control.value));
  };
  track(date, (text) => (day.date = text));
  track(weight, (text) => (day.weight = text));
  track(unit, (text) => (day.unit = text === "lb" ? "lb" : "kg"));
  track(followed, (text) => (day.followed = text === "yes" || text === "no" ? text : ""));
  const weightRow = makeElement("div", "daily-weight");
  weightRow.append(makeField("Weight (optional)", weight), makeField("Unit", unit));
  const error = errorLine();
  const buttons = actionRow();
  const cancel = makeButton(
    "Cancel",
    () => {
      context.local.dayInEdit = null;
      context.render();
    },
    "button secondary",
  );
  buttons.append(cancel, submitButton(store.busy ? "Saving\u2026" : "Save day"));
  form.append(makeField("Date", date), weightRow, makeField("Followed your fasting plan?", followed), error, buttons);
  onSubmit(form, () => {
    const checked = editedLog(day, store.now());
    if ("error" in checked) {
      error.textContent = checked.error;
      return;
    }
    void store.putDay(checked.log).then((saved) => {
      if (!saved || context.local.closed) return;
      context.local.dayInEdit = null;
      context.render();
    });
  });
  return form;
}

export function deletionConfirmation(context: DayViewContext, pending: "all" | string): HTMLElement {
  const all = pending === "all";
  const section = makeElement("section", "deletion");
  const buttons = actionRow();
  buttons.append(
    makeButton(
      "Cancel deletion",
      () => {
        context.local.pendingDeletion = null;
        context.render();
      },
      "button secondary",
    ),
    makeButton(
      "Confirm deletion",
      () => {
        const done = all ? context.store.deleteLogs() : context.store.deleteDay(pending);
        void done.then((deleted) => {
          if (!deleted || context.local.closed) return;
          context.local.pendingDeletion = null;
          context.render();
        });
      },
      "button danger",
    ),
  );
  section.append(
    makeElement("h3", "", all ? "Delete your tracker?" : "Delete this day?"),
    makeParagraph(
      all
        ? "Deletes all tracker records and turns logging off. Clock settings and backup files are kept."
        : "This cannot be undone. Backup files are kept.",
    ),
    buttons,
  );
  return section;
}

function valueGroup(term: string, value: string): HTMLDivElement {
  const group = makeElement("div");
  group.append(makeElement("dt", "", term), makeElement("dd", "", value));
  return group;
}

function dayEntry(context: DayViewContext, records: TrackerRecords, log: DailyLog): HTMLElement {
  const section = makeElement("section", "daily-entry");
  const values = makeElement("dl", "daily-values");
  const followed = log.followedPlan === null ? "\u2014" : log.followedPlan ? "Yes" : "No";
  values.append(
    valueGroup("Weight", log.weight === null ? "\u2014" : `${log.weight.value} ${log.weight.unit}`),
    valueGroup("Followed plan", followed),
  );
  const buttons = actionRow();
  buttons.append(
    makeButton("Edit day", () => startEdit(context, records, log), "button secondary"),
    makeButton(
      "Delete day",
      () => {
        context.local.pendingDeletion = log.id;
        context.render();
      },
      "text-button",
    ),
  );
  section.append(makeElement("h3", "", formatLogDate(log.date)), values, buttons);
  return section;
}

export function dayList(context: DayViewContext, records: TrackerRecords): HTMLElement[] {
  const logs = [...records.dailyLogs].sort((a, b) => b.date.localeCompare(a.date));
  if (logs.length === 0) return [makeParagraph("No days logged yet.")];
  return logs.map((log) => dayEntry(context, records, log));
}

function localDateTime(ms: number): string {
  return new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "short" }).format(ms);
}

export function earlierRecords(records: TrackerRecords): HTMLDetailsElement | null {
  const { entries, dailySessions, fastingSessions } = records;
  if (entries.length === 0 && dailySessions.length + fastingSessions.length === 0) return null;
  const section = disclosure("Earlier records");
  section.append(makeParagraph("Your records from earlier app versions are kept here and included in backups.", "small muted"));
  for (const entry of [...entries].sort((a, b) => b.recordedAtMs - a.recordedAtMs)) {
    const item = makeElement("section", "entry");
    const day = new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeZone: entry.timeZone }).format(entry.recordedAtMs);
    const text = entry.kind === "weight" ? `${entry.value} ${entry.unit}` : entry.text;
    item.append(makeParagraph(day, "small muted"), makeParagraph(text, "logging-entry-text"));
    section.append(item);
  }
  for (const session of [...dailySessions, ...fastingSessions]) {
    const end = session.status === "ended" ? localDateTime(session.endedAtMs) : "No end recorded";
    section.append(makeParagraph(`${localDateTime(session.startedAtMs)} \u2014 ${end}`, "small muted"));
  }
  return section;
}
