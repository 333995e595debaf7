// The tracker module, loaded on demand by the page's start-up: the "Fasting tracker" dialog over
// the page's tracker store. Its stylesheet comes with it.
import "./logging.css";

export type { ClockPort } from "./clock-port";
export { createDesktopLogging, type DesktopLogging } from "./desktop-logging";
