// What a person does in the fasting tracker's dialog, through WebDriver: open and close it, read its
// heading and status line, fill its fields by their labels, set it up and unlock it.
import { clickOn, setValue, textOf } from './page_actions.mjs';
import { waitFor } from './webdriver.mjs';

export const DIALOG = 'dialog.logging-dialog';

export const message = (app) => textOf(app, `${DIALOG} .message`);
export const heading = (app) => textOf(app, `${DIALOG} h3`);

export const waitForMessage = (app, text) =>
  waitFor(async () => (await message(app)) === text, { what: `the message "${text}"` });

// Fields are found by their label, inside the dialog or inside its section with that summary.
const fieldSelector = (app, label, section) =>
  app.execute(
    `const [dialog, label, section] = arguments;
     const scope = section === null
       ? document.querySelector(dialog)
       : [...document.querySelectorAll(dialog + ' details')].find((d) => d.querySelector(':scope > summary').textContent === section);
     const field = [...(scope?.querySelectorAll('label') ?? [])].find((l) => l.querySelector('.field-label')?.textContent === label);
     const control = field?.querySelector('input, select');
     if (!control) return null;
     control.id ||= 'e2e-' + Math.random().toString(36).slice(2);
     return '#' + control.id;`,
    [DIALOG, label, section],
  );

export async function fill(app, label, value, section = null) {
  const selector = await waitFor(() => fieldSelector(app, label, section), { what: `the field "${label}"` });
  await setValue(app, selector, value);
}

export async function openSection(app, summary) {
  const open = await app.execute(
    `return [...document.querySelectorAll('${DIALOG} details')].find((d) => d.querySelector(':scope > summary').textContent === arguments[0])?.open;`,
    [summary],
  );
  if (!open) await clickOn(app, `${DIALOG} summary`, summary);
}

// Opening a tracker that is not unlocked asks the backend for its state, and the answer redraws
// the dialog, emptying what was typed: its controls stay disabled until then.
export async function openTracker(app) {
  await clickOn(app, '.nav-button', 'Fasting tracker');
  await waitFor(
    () => app.execute(`const dialog = document.querySelector('${DIALOG}');
      return dialog?.open === true && [...dialog.querySelectorAll('button, input, select')].every((control) => !control.disabled);`),
    { what: 'the tracker dialog, ready' },
  );
}

export async function closeTracker(app) {
  await clickOn(app, `${DIALOG} button`, 'Back to clock');
  await waitFor(() => app.execute(`return document.querySelector('${DIALOG}') === null;`), { what: 'the dialog to close' });
}

// Enables the tracker from its setup form, in a fresh data folder.
export async function enableTracker(app, passphrase) {
  await openTracker(app);
  await waitFor(async () => (await heading(app)) === 'Set up your tracker', { what: 'the setup form' });
  await fill(app, 'Passphrase', passphrase);
  await fill(app, 'Repeat passphrase', passphrase);
  await clickOn(app, `${DIALOG} input[type="checkbox"]`);
  await clickOn(app, `${DIALOG} button[type="submit"]`, 'Enable local logging');
  await waitForMessage(app, 'Tracker ready.');
}

// Unlocks the tracker from its unlock form, in the open dialog.
export async function unlockTracker(app, passphrase) {
  await waitFor(async () => (await heading(app)) === 'Unlock your tracker', { what: 'the unlock form' });
  await fill(app, 'Passphrase', passphrase);
  await clickOn(app, `${DIALOG} button[type="submit"]`, 'Unlock logs');
  await waitForMessage(app, 'Tracker unlocked.');
}
