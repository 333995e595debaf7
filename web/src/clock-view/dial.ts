// The 24-hour dial: a fasting ring, the eating band with its two edges, hour ticks and labels,
// and the marker at the current time.
import { minutesOfDay } from "../clock";
import type { Schedule } from "../device-time";
import { arcMinutes, arcPath, dialCentre, dialPoint } from "./geometry";
import { svgElement } from "./svg";
import { formatDialHour, type TimeFormat } from "./time-format";

const ringRadius = 184;
const edgeRadii = [170, 198] as const;
const tickInner = 209;
const labelRadius = 233;

// Drawn and described when the user has no schedule; never stored.
export const exampleSchedule: Schedule = {
  schemaVersion: 1,
  eatingStart: "09:00",
  eatingEnd: "19:00",
  timeZonePolicy: "follow-device",
  enabled: true,
};

export function renderDial(schedule: Schedule, currentTime: string, format: TimeFormat): SVGSVGElement {
  const svg = svgElement("svg", { viewBox: "0 0 480 480", class: "dial", "aria-hidden": "true" });
  svg.append(
    svgElement("circle", {
      cx: dialCentre,
      cy: dialCentre,
      r: ringRadius,
      class: "dial-base",
      fill: "none",
      "stroke-width": 28,
    }),
  );

  const start = minutesOfDay(schedule.eatingStart);
  const duration = arcMinutes(start, minutesOfDay(schedule.eatingEnd));
  svg.append(
    svgElement("path", {
      d: arcPath(start, duration, ringRadius),
      class: "dial-eating",
      fill: "none",
      "stroke-width": 28,
      "stroke-linecap": "butt",
    }),
  );
  for (const radius of edgeRadii) {
    svg.append(
      svgElement("path", { d: arcPath(start, duration, radius), class: "dial-eating-edge", fill: "none", "stroke-width": 1.5 }),
    );
  }

  for (let hour = 0; hour < 24; hour += 1) {
    const major = hour % 3 === 0;
    const [x1, y1] = dialPoint(hour * 60, tickInner);
    const [x2, y2] = dialPoint(hour * 60, major ? 218 : 213);
    svg.append(svgElement("line", { x1, y1, x2, y2, class: "dial-tick", "stroke-width": major ? 2 : 1 }));
    if (!major) continue;
    const [x, y] = dialPoint(hour * 60, labelRadius);
    const label = svgElement("text", { x, y, "text-anchor": "middle", "dominant-baseline": "central", class: "dial-label" });
    label.textContent = formatDialHour(hour, format);
    svg.append(label);
  }

  const marker = svgElement("circle", { r: 9, class: "dial-marker", "stroke-width": 4 });
  svg.append(marker);
  placeMarker(svg, currentTime);
  return svg;
}

// Moves the marker of a drawn dial to the time; the rest of the dial stays as drawn, and a marker
// already there is not written again.
export function placeMarker(dial: SVGSVGElement, currentTime: string): void {
  const marker = dial.querySelector(".dial-marker");
  if (marker === null) return;
  const [x, y] = dialPoint(minutesOfDay(currentTime), ringRadius);
  if (marker.getAttribute("cx") !== String(x)) marker.setAttribute("cx", String(x));
  if (marker.getAttribute("cy") !== String(y)) marker.setAttribute("cy", String(y));
}
