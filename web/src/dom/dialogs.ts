// Modal dialogs. A dialog closes only through its close button, Escape or its caller's buttons,
// and an optional guard can refuse any of them.
import { makeButton, makeElement, makeParagraph } from "./elements";

export interface DialogHandle {
  dialog: HTMLDialogElement;
  close: () => void;
  show: () => void;
}

// Numbers dialog titles for the page's whole life, so an id is never reused.
let titleCounter = 0;

function returnFocus(opener: Element | null): void {
  if (opener instanceof HTMLElement && opener.isConnected) {
    opener.focus();
    return;
  }
  // The opener was re-rendered away: fall back to the screen's main action or its main region.
  document.querySelector<HTMLElement>('[data-action="edit"], #main')?.focus();
}

export function openDialog(title: string, guard?: () => boolean): DialogHandle {
  const opener = document.activeElement;
  const dialog = makeElement("dialog", "dialog");
  titleCounter += 1;
  const heading = makeElement("h2", "", title);
  heading.id = `dialog-title-${titleCounter}`;
  dialog.setAttribute("aria-labelledby", heading.id);

  const close = (): void => {
    if (guard !== undefined && !guard()) return;
    if (dialog.open) dialog.close();
    dialog.remove();
    returnFocus(opener);
  };

  const closeButton = makeButton("\u00d7", close, "icon-button");
  closeButton.setAttribute("aria-label", "Close dialog");
  const head = makeElement("div", "dialog-head");
  head.append(heading, closeButton);
  dialog.append(head);
  // Escape goes through the same closing path, so the guard governs it too.
  dialog.addEventListener("cancel", (event) => {
    event.preventDefault();
    close();
  });

  document.body.append(dialog);
  return { dialog, close, show: () => dialog.showModal() };
}

export function confirmDialog(title: string, text: string, confirmLabel: string): Promise<boolean> {
  return new Promise((resolve) => {
    const handle = openDialog(title);
    let settled = false;
    const settle = (answer: boolean): void => {
      if (settled) return;
      settled = true;
      resolve(answer);
    };
    const choose = (answer: boolean): void => {
      settle(answer);
      handle.close();
    };
    const actions = makeElement("div", "actions");
    const cancel = makeButton("Cancel", () => choose(false), "button secondary");
    actions.append(cancel, makeButton(confirmLabel, () => choose(true), "button danger"));
    handle.dialog.append(makeParagraph(text, "muted"), actions);
    // The close button and Escape close the dialog without choosing: that answers no.
    handle.dialog.addEventListener("close", () => settle(false));
    handle.show();
    cancel.focus();
  });
}
