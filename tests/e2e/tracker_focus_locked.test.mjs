// Keyboard focus in the tracker dialog before it is unlocked: the setup form, then the unlock
// form with the way to start over. Every control comes into view with its focus ring.
import { after, before, describe, test } from 'node:test';

import { checkFocusInEveryLook, trackerDialog } from './dialog_focus.mjs';
import { clickOn } from './page_actions.mjs';
import { closeTracker, DIALOG, enableTracker, heading, waitForMessage } from './tracker_dialog.mjs';
import { AppSession, waitFor } from './webdriver.mjs';

const LOCALE = { TZ: 'Europe/Berlin', LANG: 'en_US.UTF-8' };
const PASSPHRASE = 'a quiet harbour at dawn';

const showing = (app, title) => () => waitFor(async () => (await heading(app)) === title, { what: `"${title}"` });

describe('keyboard focus in the tracker dialog before it is unlocked', () => {
  let app;

  before(async () => {
    app = await AppSession.start({ env: LOCALE });
    await app.waitReady();
  });

  after(async () => {
    await app?.stop();
  });

  test('setting up: every control comes into view with its focus ring', async () => {
    await checkFocusInEveryLook(app, trackerDialog(app, 'setup', showing(app, 'Set up your tracker')));
  });

  test('locked: every control comes into view with its focus ring', async () => {
    await enableTracker(app, PASSPHRASE);
    await clickOn(app, `${DIALOG} button`, 'Lock tracker');
    await waitForMessage(app, 'Logs locked; unsaved forms cleared.');
    await closeTracker(app);
    await checkFocusInEveryLook(app, trackerDialog(app, 'locked', showing(app, 'Unlock your tracker')));
  });
});
