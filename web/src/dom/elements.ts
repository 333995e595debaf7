// Element factories: every screen is built from these by hand, with text set as text only.

export function makeElement<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  className = "",
  text = "",
): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  if (className !== "") element.className = className;
  if (text !== "") element.textContent = text;
  return element;
}

export function makeButton(label: string, onClick: (event: MouseEvent) => void, className = "button"): HTMLButtonElement {
  const button = makeElement("button", className, label);
  // Never a submit button, whatever form it may end up in.
  button.type = "button";
  button.addEventListener("click", onClick);
  return button;
}

// The control sits inside the label, so no `for` attribute is needed.
export function makeField(labelText: string, control: HTMLElement, hint = ""): HTMLLabelElement {
  const field = makeElement("label", "field");
  field.append(makeElement("span", "field-label", labelText), control);
  if (hint !== "") field.append(makeElement("small", "muted", hint));
  return field;
}

export function makeInput(type: string, value = ""): HTMLInputElement {
  const input = makeElement("input");
  // The type first: it decides how the value is sanitised.
  input.type = type;
  input.value = value;
  return input;
}

export function makeSelect(options: ReadonlyArray<readonly [value: string, label: string]>, selected: string): HTMLSelectElement {
  const select = makeElement("select");
  for (const [value, label] of options) {
    const option = makeElement("option", "", label);
    option.value = value;
    select.append(option);
  }
  select.value = selected;
  return select;
}

// Writes only a text that differs: an unchanged text costs no mutation, layout or repaint.
export function setText(element: Node, text: string): void {
  if (element.textContent !== text) element.textContent = text;
}

export function makeParagraph(text: string, className = "muted"): HTMLParagraphElement {
  return makeElement("p", className, text);
}
