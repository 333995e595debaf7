// The updates module, loaded on demand by the page's start-up: the "App updates" dialog over the
// backend's update state. Its stylesheet comes with it.
import "./updates.css";

export { createDesktopUpdater, type DesktopUpdates } from "./desktop-updater";
