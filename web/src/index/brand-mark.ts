// The brand symbol: a clock face with one hand from twelve to the centre and on to three.
import { svgElement as svg } from "../clock-view";

export function brandMark(): SVGSVGElement {
  const mark = svg("svg", {
    viewBox: "0 0 32 32",
    class: "brand-mark",
    "aria-hidden": "true",
    focusable: "false",
    fill: "none",
    stroke: "currentColor",
    "stroke-width": "2.5",
  });
  mark.append(svg("circle", { cx: "16", cy: "16", r: "13" }), svg("path", { d: "M16 3v13h13" }));
  return mark;
}
