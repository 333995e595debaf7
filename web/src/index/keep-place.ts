// Rebuilding a view must not lose the user's place: the focus follows the focused element's id,
// and disclosure sections keep their open state by position.
export interface Place {
  focusedId: string;
  open: boolean[];
}

export function rememberPlace(region: HTMLElement): Place {
  const active = document.activeElement;
  return {
    focusedId: active instanceof HTMLElement ? active.id : "",
    open: [...region.querySelectorAll("details")].map((details) => details.open),
  };
}

export function restorePlace(region: HTMLElement, place: Place): void {
  // Only opened: a section without an open counterpart stays as the view built it.
  region.querySelectorAll("details").forEach((details, index) => {
    if (place.open[index] === true) details.open = true;
  });
  if (place.focusedId === "") return;
  document.getElementById(place.focusedId)?.focus({ preventScroll: true });
}
