// The clock view: the dial with the centre texts, the schedule card, the sound and saving strip,
// and the controls of the wall view. Built anew at every re-render; its per-second update
// refreshes it in between.
import { computeStatus, sameInputs, zonedClockTime, type ClockStatus } from "../clock";
import { makeElement, makeParagraph, setText } from "../dom";
import { scheduleCard } from "./card";
import type { ClockViewContext, RenderedClockView } from "./context";
import { exampleSchedule, placeMarker, renderDial } from "./dial";
import { clockFace } from "./face";
import { utilityStrip } from "./strip";
import { clockChanged, soundButtonLabel, soundLabel, stateTexts, zoneLabel } from "./texts";
import { formatInstantTime, formattableZone } from "./time-format";
import { dimLabel, wallControls } from "./wall";

export function clockView(context: ClockViewContext): RenderedClockView {
  const { store } = context;
  const audio = context.host.audio;
  const preferences = store.preferences;
  const stored = preferences.schedule;

  const root = makeElement("div", stored === null ? "clock-view is-example" : "clock-view");
  root.append(makeElement("h1", "visually-hidden", "Nimbrel"));
  const face = clockFace();
  const card = scheduleCard(context, stored ?? exampleSchedule);
  const layout = makeElement("div", "clock-layout");
  layout.append(face.element, card.element);
  const strip = utilityStrip(context);
  root.append(layout, strip.element);
  if (stored !== null && preferences.sound.enabled) {
    root.append(makeParagraph("For sounds, keep the clock open. Turn on background alerts in Settings.", "reminder-hint small muted"));
  }
  const wall = wallControls(context);
  root.append(...wall.elements);

  // The dial is drawn again only for a new window or format; a new minute moves its marker.
  let drawn: { dial: SVGSVGElement; schedule: unknown; format: string; time: string } | null = null;
  // What the dial and the texts below are made of; most seconds change none of it.
  let shownFrom: unknown[] = [];
  const update = (instant = context.now()): void => {
    const deviceZone = context.zone();
    const current = store.preferences;
    const schedule = current.schedule;
    const format = current.display.timeFormat;
    const status = computeStatus(schedule, instant, deviceZone);
    // An unusable zone shows the conflict texts; the clock itself must still read somewhere.
    const readableZone = formattableZone(deviceZone);
    const hhmm = zonedClockTime(instant, readableZone);
    const inputs = [current, deviceZone, hhmm, audio.ready, dimLabel(), ...statusInputs(status)];
    if (sameInputs(inputs, shownFrom)) return;
    shownFrom = inputs;

    const dialSchedule = schedule ?? exampleSchedule;
    if (drawn === null || drawn.schedule !== dialSchedule || drawn.format !== format) {
      drawn = { dial: renderDial(dialSchedule, hhmm, format), schedule: dialSchedule, format, time: hhmm };
      face.dialGraphic.replaceChildren(drawn.dial);
    } else if (drawn.time !== hhmm) {
      placeMarker(drawn.dial, hhmm);
      drawn.time = hhmm;
    }

    // Only the texts that changed are written.
    setText(face.currentTime, `Now ${formatInstantTime(instant, readableZone, format)}`);
    const texts = stateTexts(schedule !== null, status, instant, format);
    setText(face.phase, texts.phase);
    setText(face.countdown, texts.countdown);
    setText(face.countdownSub, texts.countdownSub);
    setText(card.nextLabel, texts.nextLabel);
    setText(card.nextTime, texts.nextTime);
    // Outside the running state the note keeps what it showed.
    if (schedule !== null && status.status === "running") {
      const hidden = !clockChanged(status);
      if (card.clockChangeNote.hidden !== hidden) card.clockChangeNote.hidden = hidden;
    }

    setText(card.zone, zoneLabel(deviceZone));
    setText(strip.soundLabel, soundLabel(current.sound, audio.ready, hhmm, format));
    setText(strip.soundButton, soundButtonLabel(current.sound, audio.ready));
    setText(wall.dim, dimLabel());
  };

  update();
  return { element: root, update };
}

// What the texts take from the status: a running phase's texts change with its window and with
// the minutes left (the local time and date are inputs of their own).
function statusInputs(status: ClockStatus): unknown[] {
  if (status.status !== "running") return [status.status];
  const { window } = status;
  return [status.status, status.phase, window.startsAtMs, window.endsAtMs, Math.ceil(window.remainingMs / 60_000)];
}
