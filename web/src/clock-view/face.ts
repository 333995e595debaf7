// The clock face: the dial's place and the four texts at its centre, with the colour legend.
import { makeElement, makeParagraph } from "../dom";

export interface Face {
  element: HTMLElement;
  dialGraphic: HTMLDivElement;
  phase: HTMLParagraphElement;
  countdown: HTMLParagraphElement;
  countdownSub: HTMLParagraphElement;
  currentTime: HTMLParagraphElement;
}

export function clockFace(): Face {
  const dialGraphic = makeElement("div", "dial-graphic");
  const phase = makeParagraph("", "phase-label");
  const countdown = makeParagraph("", "countdown");
  const countdownSub = makeParagraph("", "countdown-sub");
  const currentTime = makeParagraph("", "current-time");
  const centre = makeElement("div", "dial-center");
  centre.append(phase, countdown, countdownSub, currentTime);
  const wrap = makeElement("div", "dial-wrap");
  wrap.append(dialGraphic, centre);

  const legend = makeElement("div", "legend");
  legend.append(makeElement("span", "legend-eating", "Eating window"), makeElement("span", "legend-fasting", "Fasting window"));
  const element = makeElement("section", "clock-face");
  element.setAttribute("aria-label", "24-hour schedule clock");
  element.append(wrap, legend);
  return { element, dialGraphic, phase, countdown, countdownSub, currentTime };
}
