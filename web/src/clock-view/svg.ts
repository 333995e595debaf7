// SVG elements built by hand, like every other element of the page.
const svgNamespace = "http://www.w3.org/2000/svg";

// Numbers become their shortest round-trip decimal text, which is what String gives.
export function svgElement<K extends keyof SVGElementTagNameMap>(
  tag: K,
  attributes: Readonly<Record<string, string | number>> = {},
): SVGElementTagNameMap[K] {
  const element = document.createElementNS(svgNamespace, tag);
  for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, String(value));
  return element;
}
