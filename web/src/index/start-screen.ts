// A plain start screen until the clock's frame takes over the root.
import { invoke, makeElement, makeParagraph } from "../dom";

async function systemTimeZoneLine(): Promise<string> {
  try {
    const zone = await invoke("system_time_zone");
    if (typeof zone === "string" && zone !== "") return `System time zone: ${zone}`;
  } catch {
    // Every refusal reads the same to the user.
  }
  return "The system time zone is unavailable.";
}

export async function mountStartScreen(root: HTMLElement): Promise<void> {
  const main = makeElement("main", "start-screen");
  main.id = "main";
  // Focusable, so a closing dialog can hand the focus back here.
  main.tabIndex = -1;
  const zoneLine = makeParagraph("Reading the system time zone\u2026");
  main.append(makeElement("h1", "brand", "Nimbrel"), zoneLine);
  root.replaceChildren(main);
  zoneLine.textContent = await systemTimeZoneLine();
  // End-to-end tests wait for this before they touch the page.
  document.documentElement.dataset.ready = "true";
}
