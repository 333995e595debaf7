// The fixed notice that announces a reminder inside the page.
import { reminderText } from "../clock";
import { makeButton, makeElement, makeParagraph } from "../dom";

export interface ReminderNotice {
  element: HTMLElement;
  // Answers false for a kind that has no text; the notice then stays as it was.
  show(kind: string): boolean;
  hide(): void;
}

export function createReminderNotice(): ReminderNotice {
  const element = makeElement("section", "reminder-notice");
  element.hidden = true;
  element.setAttribute("aria-label", "Eating-window reminder");
  element.setAttribute("aria-live", "polite");
  element.setAttribute("aria-atomic", "true");
  // Called at every tick: an already hidden notice is left untouched.
  const hide = (): void => {
    if (!element.hidden) element.hidden = true;
  };
  return {
    element,
    hide,
    show(kind) {
      const text = reminderText(kind);
      if (text === null) return false;
      element.replaceChildren(
        makeElement("h2", "", text.title),
        makeParagraph(text.body),
        makeButton("Dismiss reminder", hide, "button secondary"),
      );
      element.hidden = false;
      return true;
    },
  };
}

// The detail of a "clock-reminder" event, when it has the fields the notice needs.
export function reminderDetail(event: Event): { kind: string; atMs: number } | null {
  const detail: unknown = (event as CustomEvent<unknown>).detail;
  if (typeof detail !== "object" || detail === null) return null;
  const { kind, atMs } = detail as { kind?: unknown; atMs?: unknown };
  if (typeof kind !== "string" || typeof atMs !== "number" || !Number.isFinite(atMs)) return null;
  return { kind, atMs };
}
