// Per-second work is skipped while its inputs are the same objects and values as a second before.
// Preferences are replaced, never edited in place, so the same object has the same content.
export function sameInputs(inputs: readonly unknown[], before: readonly unknown[]): boolean {
  return inputs.length === before.length && inputs.every((input, index) => input === before[index]);
}

// A plan's inputs as one text, to tell a changed plan from the same one; while the same inputs
// come back, the text made for them still holds, so the ticks of an unchanged plan make none.
export type PlanSignature = (...inputs: unknown[]) => string;

export function planSignature(): PlanSignature {
  let kept: unknown[] = [];
  let text = "";
  return (...inputs) => {
    if (sameInputs(inputs, kept)) return text;
    kept = inputs;
    text = JSON.stringify(inputs);
    return text;
  };
}
