// The clock view and its dial.
export type {
  AudioOutcome,
  ClockAudio,
  ClockViewContext,
  ClockViewHost,
  ClockViewStore,
  RenderedClockView,
  ViewName,
} from "./context";
export { exampleSchedule, renderDial } from "./dial";
export { dialPoint } from "./geometry";
export { soundUnavailableMessage } from "./strip";
export { svgElement } from "./svg";
export { formatClockTime, formatInstantTime } from "./time-format";
export { clockView } from "./view";
export { wallViewMessage } from "./wall";
