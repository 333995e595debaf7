// Small pieces the tracker dialog's forms share.
import { makeButton, makeElement, makeInput } from "../dom";

// Nothing typed here is offered back by the browser or sent to its spell checker.
export function secretInput(type: "password" | "text" = "password"): HTMLInputElement {
  const input = makeInput(type);
  input.required = true;
  input.autocomplete = "off";
  input.spellcheck = false;
  return input;
}

export function errorLine(): HTMLParagraphElement {
  const error = makeElement("p", "error");
  error.setAttribute("role", "alert");
  return error;
}

export function submitButton(label: string, className = "button"): HTMLButtonElement {
  const button = makeButton(label, () => undefined, className);
  button.type = "submit";
  return button;
}

export function disclosure(summary: string): HTMLDetailsElement {
  const details = makeElement("details");
  details.append(makeElement("summary", "", summary));
  return details;
}

export function actionRow(className = "actions"): HTMLDivElement {
  return makeElement("div", className);
}

// Runs the handler instead of the browser's own submission.
export function onSubmit(form: HTMLFormElement, handler: () => void): void {
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    handler();
  });
}
