// What a person does on the page, through WebDriver: real pointer clicks (which WebDriver refuses
// on hidden or covered elements), texts as rendered, and fields set as a picker would set them.
import { execFile } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { promisify } from 'node:util';

import { appPath, visibleWindowOf, waitFor } from './webdriver.mjs';

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

// The first element matching `selector` whose trimmed text is `text` (any text when null); waits
// for it to exist.
export async function elementFor(app, selector, text = null) {
  const found = await waitFor(
    () =>
      app.execute(
        `const [selector, text] = arguments;
         return [...document.querySelectorAll(selector)].find((e) => text === null || e.textContent.trim() === text) ?? null;`,
        [selector, text],
      ),
    { what: `${selector} ${text ?? ''}`.trim() },
  );
  return found[ELEMENT_KEY];
}

// Scrolls the element wholly into view first, as a person would: WebKitWebDriver leaves an element
// that shows a few pixels at the edge of a scrolling dialog where it is, and then refuses the
// click, the centre of the element being outside the dialog.
export async function clickOn(app, selector, text = null) {
  const element = await elementFor(app, selector, text);
  await app.execute('arguments[0].scrollIntoView({ block: "nearest", inline: "nearest" });', [{ [ELEMENT_KEY]: element }]);
  await app.command('POST', `/element/${element}/click`, {});
}

export function textOf(app, selector) {
  return app.execute('return document.querySelector(arguments[0])?.textContent ?? null;', [selector]);
}

export function textsOf(app, selector) {
  return app.execute('return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent);', [selector]);
}

// Native pickers (time fields, select pop-ups) are outside the page, so the value is set the
// way a picker sets it: the value, then input and change.
export function setValue(app, selector, value) {
  return app.execute(
    `const [selector, value] = arguments;
     const field = document.querySelector(selector);
     if (!field) throw new Error('nothing matches ' + selector);
     field.value = value;
     field.dispatchEvent(new Event('input', { bubbles: true }));
     field.dispatchEvent(new Event('change', { bubbles: true }));`,
    [selector, value],
  );
}

export async function storedPreferences(app) {
  const answer = await app.invoke('read_state');
  if (!answer.ok) throw new Error(`read_state: ${answer.error}`);
  return answer.value.data?.preferences ?? null;
}

// Sets the daily window through the setup dialog, as a person would, and waits until it is stored.
export async function setWindowInSetupDialog(app, start, end) {
  await clickOn(app, '[data-action="edit"]');
  await waitFor(() => app.execute('return document.querySelector("dialog.setup-dialog")?.open === true;'), { what: 'the setup dialog' });
  // The two fields, "Eating starts" then "Eating ends".
  await setValue(app, 'dialog.setup-dialog .time-fields > label:nth-child(1) input', start);
  await setValue(app, 'dialog.setup-dialog .time-fields > label:nth-child(2) input', end);
  await clickOn(app, 'dialog.setup-dialog button[type="submit"]');
  await waitFor(
    async () => {
      const schedule = (await storedPreferences(app))?.schedule;
      return schedule?.eatingStart === start && schedule.eatingEnd === end;
    },
    { what: `the window ${start}-${end} to be stored` },
  );
  await waitFor(() => app.execute('return document.querySelector("dialog.setup-dialog") === null;'), { what: 'the dialog to close' });
}

// Where the run keeps its screenshots: $NIMBREL_SCREENSHOT_DIR, else "screenshots" in the build
// folder that holds the application binary (the one with CMakeCache.txt).
export function screenshotDir() {
  let dir = process.env.NIMBREL_SCREENSHOT_DIR;
  if (!dir) {
    for (let at = dirname(appPath()); ; at = dirname(at)) {
      if (existsSync(join(at, 'CMakeCache.txt'))) {
        dir = join(at, 'screenshots');
        break;
      }
      if (dirname(at) === at) throw new Error('no build folder above NIMBREL_APP; set NIMBREL_SCREENSHOT_DIR');
    }
  }
  mkdirSync(dir, { recursive: true });
  return dir;
}

// Resizes window "main" to width × height (the window keeps its own minimum) and answers the
// size it took once the page has laid itself out at that size.
export async function resizeWindow(app, width, height) {
  await app.command('POST', '/window/rect', { width, height });
  const rect = await app.command('GET', '/window/rect');
  await waitFor(
    () => app.execute('return innerWidth === arguments[0] && innerHeight === arguments[1];', [rect.width, rect.height]),
    { what: `the page at ${rect.width}x${rect.height}` },
  );
  // Two frames: the layout of the new size has been painted.
  await app.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');
  return { width: rect.width, height: rect.height };
}

// Writes a PNG of the application's X window as it is on screen; answers its pixel size.
export async function screenshotWindow(app, path) {
  await promisify(execFile)('import', ['-window', await visibleWindowOf(app.appPid()), path]);
  const png = readFileSync(path);
  // The IHDR chunk follows the 8-byte signature and its own 8-byte header.
  return { width: png.readUInt32BE(16), height: png.readUInt32BE(20) };
}
