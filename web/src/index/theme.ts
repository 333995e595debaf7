// The stylesheet keys the light and dark tokens on this attribute.
import type { Display } from "../device-time";

export function applyTheme(theme: Display["theme"]): void {
  document.documentElement.setAttribute("data-theme", theme);
}
