// Keyboard focus in the unlocked tracker dialog: the day list with every section open, and the
// day editor. Every control comes into view with its focus ring.
import { after, before, describe, test } from 'node:test';

import { checkFocusInEveryLook, trackerDialog } from './dialog_focus.mjs';
import { clickOn } from './page_actions.mjs';
import { closeTracker, DIALOG, enableTracker, fill, waitForMessage } from './tracker_dialog.mjs';
import { AppSession, waitFor } from './webdriver.mjs';

const LOCALE = { TZ: 'Europe/Berlin', LANG: 'en_US.UTF-8' };
const PASSPHRASE = 'a quiet harbour at dawn';

describe('keyboard focus in the unlocked tracker dialog', () => {
  let app;

  before(async () => {
    app = await AppSession.start({ env: LOCALE });
    await app.waitReady();
  });

  after(async () => {
    await app?.stop();
  });

  test('a day logged: every control comes into view with its focus ring', async () => {
    await enableTracker(app, PASSPHRASE);
    await clickOn(app, `${DIALOG} button`, 'Add day');
    await fill(app, 'Weight (optional)', '72.4');
    await clickOn(app, `${DIALOG} button[type="submit"]`, 'Save day');
    await waitForMessage(app, 'Day saved.');
    await closeTracker(app);
    const dayListed = () => waitFor(() => app.execute(`return document.querySelector('${DIALOG} .daily-entry') !== null;`), { what: 'the day list' });
    await checkFocusInEveryLook(app, trackerDialog(app, 'unlocked', dayListed));
  });

  test('editing a day: every control comes into view with its focus ring', async () => {
    await checkFocusInEveryLook(app, trackerDialog(app, 'day-editor', () => clickOn(app, `${DIALOG} button`, 'Add day')));
  });
});
