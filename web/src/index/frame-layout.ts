// The frame's fixed parts around the current view: skip link, header with the brand and the
// navigation, message line, main region, footer and reminder notice.
import { makeButton, makeElement, makeParagraph } from "../dom";
import { brandMark } from "./brand-mark";
import { createReminderNotice, type ReminderNotice } from "./reminder-notice";

export interface FrameActions {
  showClock(): void;
  showSettings(): void;
  openTracker(): void;
  openPrivacy(): void;
  openAbout(): void;
}

export interface FrameLayout {
  clockButton: HTMLButtonElement;
  settingsButton: HTMLButtonElement;
  message: HTMLElement;
  main: HTMLElement;
  notice: ReminderNotice;
}

// The dialog hands the focus back to the element focused when it opened: the button itself.
function privacyButton(className: string, openPrivacy: () => void): HTMLButtonElement {
  const button = makeButton(
    "Privacy",
    () => {
      button.focus({ preventScroll: true });
      openPrivacy();
    },
    className,
  );
  button.setAttribute("aria-haspopup", "dialog");
  return button;
}

function header(actions: FrameActions): { element: HTMLElement; clockButton: HTMLButtonElement; settingsButton: HTMLButtonElement } {
  const brand = makeButton("", actions.showClock, "brand");
  brand.setAttribute("aria-label", "Nimbrel home");
  brand.append(brandMark(), makeElement("span", "", "Nimbrel"));

  const nav = makeElement("nav", "navigation");
  nav.setAttribute("aria-label", "Main navigation");
  const clockButton = makeButton("Clock", actions.showClock, "nav-button");
  const settingsButton = makeButton("Settings", actions.showSettings, "nav-button");
  nav.append(
    clockButton,
    makeButton("Fasting tracker", actions.openTracker, "nav-button"),
    settingsButton,
    privacyButton("nav-button privacy-link", actions.openPrivacy),
  );

  const element = makeElement("header", "site-header");
  element.append(brand, nav);
  return { element, clockButton, settingsButton };
}

function footer(actions: FrameActions): HTMLElement {
  const element = makeElement("footer", "site-footer");
  element.append(
    makeParagraph("Your schedule. Change or stop anytime.", "small muted"),
    privacyButton("text-button", actions.openPrivacy),
    makeButton("About & safety", actions.openAbout, "text-button"),
    makeParagraph("General-wellness scheduling for adults", "build-note"),
  );
  return element;
}

export function buildFrame(root: HTMLElement, actions: FrameActions): FrameLayout {
  const skip = makeElement("a", "skip-link", "Skip to content");
  skip.href = "#main";

  const top = header(actions);

  const message = makeElement("div", "message");
  message.setAttribute("role", "status");
  message.hidden = true;

  const main = makeElement("main");
  main.id = "main";
  // Focusable from script only, so navigation can move the focus here.
  main.tabIndex = -1;

  const notice = createReminderNotice();
  root.replaceChildren(skip, top.element, message, main, footer(actions), notice.element);
  return { clockButton: top.clockButton, settingsButton: top.settingsButton, message, main, notice };
}
