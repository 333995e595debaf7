// A passphrase form inside its own disclosure section: the entry, optionally repeated, optionally
// after the current passphrase. Its fields are emptied by every submit.
import { makeField, makeElement } from "../dom";
import { disclosure, errorLine, onSubmit, secretInput, submitButton } from "./controls";
import { maxPassphraseBytes, passphraseAcceptable, passphraseBytes } from "./rules";

export interface PassphraseFormOptions {
  title: string;
  label: string;
  repeated: boolean;
  withCurrent: boolean;
  action: (passphrase: string, current: string) => unknown;
}

export function passphraseRefusal(passphrase: string): string | null {
  if (passphraseAcceptable(passphrase)) return null;
  return passphraseBytes(passphrase) > maxPassphraseBytes
    ? "Passphrase is too long. Use a shorter one."
    : "Use at least 12 characters, including something other than spaces.";
}

export function passphraseForm(options: PassphraseFormOptions): HTMLDetailsElement {
  const section = disclosure(options.title);
  const form = makeElement("form");
  const current = options.withCurrent ? secretInput() : null;
  const main = secretInput();
  const repeat = options.repeated ? secretInput() : null;
  if (current !== null) form.append(makeField("Current passphrase", current));
  form.append(makeField(options.label, main));
  if (repeat !== null) form.append(makeField(`Repeat ${options.label.toLowerCase()}`, repeat));
  const error = errorLine();
  form.append(error, submitButton(options.title));
  onSubmit(form, () => {
    const entry = main.value;
    const again = repeat?.value ?? entry;
    const currentEntry = current?.value ?? "";
    for (const field of [current, main, repeat]) if (field !== null) field.value = "";
    const refusal = passphraseRefusal(entry) ?? (entry === again ? null : "The passphrases do not match.");
    error.textContent = refusal ?? "";
    if (refusal === null) void options.action(entry, currentEntry);
  });
  section.append(form);
  return section;
}
