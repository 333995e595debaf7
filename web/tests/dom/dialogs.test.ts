import assert from "node:assert/strict";
import { afterEach, describe, test } from "node:test";

import { confirmDialog, makeButton, makeElement, openDialog, type DialogHandle } from "../../src/dom";

afterEach(() => {
  document.body.replaceChildren();
});

// What the browser does on Escape: a cancelable "cancel" event on the open dialog, which closes
// it unless the default is prevented.
function pressEscape(dialog: HTMLDialogElement): boolean {
  const event = new Event("cancel", { cancelable: true });
  dialog.dispatchEvent(event);
  const closedByBrowser = !event.defaultPrevented;
  if (closedByBrowser) dialog.close();
  return closedByBrowser;
}

function closeButton(handle: DialogHandle): HTMLButtonElement {
  const button = handle.dialog.querySelector<HTMLButtonElement>(".dialog-head .icon-button");
  assert.ok(button);
  return button;
}

function opener(): HTMLButtonElement {
  const button = makeButton("Open", () => undefined);
  document.body.append(button);
  button.focus();
  return button;
}

// Kept first: the title counter lives as long as the page, and this file is its page.
test("titles are numbered from 1 for the page's whole life", () => {
  const first = openDialog("Privacy");
  assert.equal(first.dialog.querySelector("h2")?.id, "dialog-title-1");
  assert.equal(first.dialog.getAttribute("aria-labelledby"), "dialog-title-1");
  first.close();
  const second = openDialog("About your clock");
  assert.equal(second.dialog.querySelector("h2")?.id, "dialog-title-2");
  assert.equal(second.dialog.getAttribute("aria-labelledby"), "dialog-title-2");
});

describe("openDialog", () => {
  test("puts the head first and the dialog last in the body, not yet shown", () => {
    document.body.append(makeElement("main"));
    const handle = openDialog("Privacy");
    assert.equal(document.body.lastElementChild, handle.dialog);
    assert.equal(handle.dialog.className, "dialog");
    assert.equal(handle.dialog.open, false);
    const head = handle.dialog.firstElementChild;
    assert.equal(head?.className, "dialog-head");
    assert.equal(head?.querySelector("h2")?.textContent, "Privacy");
    assert.equal(closeButton(handle).textContent, "\u00d7");
    assert.equal(closeButton(handle).getAttribute("aria-label"), "Close dialog");
    assert.equal(closeButton(handle).type, "button");
    handle.show();
    assert.equal(handle.dialog.open, true);
  });

  test("the close button closes, removes the dialog and returns the focus to its opener", () => {
    const button = opener();
    const handle = openDialog("Privacy");
    handle.show();
    closeButton(handle).focus();
    closeButton(handle).click();
    assert.equal(handle.dialog.open, false);
    assert.equal(handle.dialog.isConnected, false);
    assert.equal(document.activeElement, button);
  });

  test("Escape runs the same closing path", () => {
    const handle = openDialog("Privacy");
    handle.show();
    assert.equal(pressEscape(handle.dialog), false);
    assert.equal(handle.dialog.isConnected, false);
  });

  test("a guard that refuses keeps the dialog open and the focus inside it", () => {
    opener();
    let mayClose = false;
    const handle = openDialog("App updates", () => mayClose);
    handle.show();
    closeButton(handle).focus();

    assert.equal(pressEscape(handle.dialog), false);
    closeButton(handle).click();
    handle.close();
    assert.equal(handle.dialog.open, true);
    assert.equal(handle.dialog.isConnected, true);
    assert.equal(document.activeElement, closeButton(handle));

    mayClose = true;
    pressEscape(handle.dialog);
    assert.equal(handle.dialog.isConnected, false);
  });

  describe("when the opener is gone, the focus goes to the first edit action or #main", () => {
    const layouts: Array<[string, () => HTMLElement | null]> = [
      [
        "an edit action before #main",
        () => {
          const edit = makeButton("Edit", () => undefined);
          edit.dataset.action = "edit";
          const main = makeElement("main");
          main.id = "main";
          main.tabIndex = -1;
          main.append(makeButton("Other", () => undefined));
          document.body.append(edit, main);
          return edit;
        },
      ],
      [
        "#main before an edit action inside it",
        () => {
          const main = makeElement("main");
          main.id = "main";
          main.tabIndex = -1;
          const edit = makeButton("Edit", () => undefined);
          edit.dataset.action = "edit";
          main.append(edit);
          document.body.append(main);
          return main;
        },
      ],
      [
        "an action other than edit, and no #main",
        () => {
          const other = makeButton("Delete", () => undefined);
          other.dataset.action = "delete";
          document.body.append(other);
          return null;
        },
      ],
    ];
    for (const [what, build] of layouts) {
      test(what, () => {
        const gone = opener();
        const handle = openDialog("Edit your window");
        handle.show();
        gone.remove();
        const expected = build();
        closeButton(handle).focus();
        handle.close();
        assert.equal(handle.dialog.isConnected, false);
        if (expected === null) assert.notEqual(document.activeElement, gone);
        else assert.equal(document.activeElement, expected);
      });
    }
  });
});

describe("confirmDialog", () => {
  function open(): { answer: Promise<boolean>; dialog: HTMLDialogElement } {
    const answer = confirmDialog("Reset this clock?", "Everything is deleted.", "Delete and reset");
    const dialog = document.body.lastElementChild;
    assert.ok(dialog instanceof HTMLElement && dialog.tagName === "DIALOG");
    return { answer, dialog: dialog as HTMLDialogElement };
  }

  function actions(dialog: HTMLDialogElement): HTMLButtonElement[] {
    return [...dialog.querySelectorAll<HTMLButtonElement>(".actions button")];
  }

  test("shows the text and the two choices, with the focus on Cancel", () => {
    const { dialog } = open();
    assert.equal(dialog.open, true);
    assert.equal(dialog.querySelector("h2")?.textContent, "Reset this clock?");
    const text = dialog.querySelector("p");
    assert.equal(text?.className, "muted");
    assert.equal(text?.textContent, "Everything is deleted.");
    assert.deepEqual(
      actions(dialog).map((button) => [button.textContent, button.className]),
      [
        ["Cancel", "button secondary"],
        ["Delete and reset", "button danger"],
      ],
    );
    assert.equal(document.activeElement, actions(dialog)[0]);
  });

  const ways: Array<[string, (dialog: HTMLDialogElement) => void, boolean]> = [
    ["the confirm button", (dialog) => actions(dialog)[1]?.click(), true],
    ["Cancel", (dialog) => actions(dialog)[0]?.click(), false],
    ["the close button", (dialog) => dialog.querySelector<HTMLButtonElement>(".icon-button")?.click(), false],
    ["Escape", (dialog) => void pressEscape(dialog), false],
  ];
  for (const [way, choose, expected] of ways) {
    test(`answers ${expected} for ${way} and closes`, async () => {
      const { answer, dialog } = open();
      choose(dialog);
      assert.equal(await answer, expected);
      assert.equal(dialog.isConnected, false);
    });
  }

  test("answers once", async () => {
    const { answer, dialog } = open();
    const [cancel, confirm] = actions(dialog);
    confirm?.click();
    cancel?.click();
    dialog.dispatchEvent(new Event("close"));
    assert.equal(await answer, true);
  });
});
