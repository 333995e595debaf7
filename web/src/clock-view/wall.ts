// The wall view and its dimming are body classes, so they outlive every re-render of the view.
import { makeButton } from "../dom";
import type { ClockViewContext } from "./context";

export const wallViewMessage = "Clock view is on. Choose Exit clock view to return.";

const wallClass = "wall-view";
const dimClass = "clock-dim";

// Read from the body, not remembered: a view built while the page is dimmed must offer to
// restore the brightness, or its first click would dim a page that already is.
export function dimLabel(): string {
  return document.body.classList.contains(dimClass) ? "Restore brightness" : "Dim clock";
}

export function toggleDim(button: HTMLButtonElement): void {
  document.body.classList.toggle(dimClass);
  button.textContent = dimLabel();
}

export interface WallControls {
  elements: HTMLButtonElement[];
  dim: HTMLButtonElement;
}

// The stylesheet shows the full-screen button outside the wall view and the other two inside it.
export function wallControls(context: ClockViewContext): WallControls {
  const { host } = context;
  const enter = async (): Promise<void> => {
    document.body.classList.toggle(wallClass);
    try {
      await host.fullScreen();
    } catch {
      context.showMessage(wallViewMessage);
    }
  };
  const exit = (): void => {
    document.body.classList.remove(wallClass);
    host.exitFullScreen().catch(() => undefined);
  };
  const dim = makeButton(dimLabel(), () => toggleDim(dim), "button dim-wall");
  const elements = [
    makeButton("\u26f6 Full-screen clock", () => void enter(), "text-button fullscreen-button"),
    makeButton("Exit clock view", exit, "button exit-wall"),
    dim,
  ];
  return { elements, dim };
}
