// Module hooks that give test runs what the bundler does for a "?raw" import: the file's text as
// the module's default export. A module's own stylesheet import ("./x.css") becomes an empty
// module: the bundler turns it into a link, and tests lay nothing out.
import { readFile } from "node:fs/promises";

const suffix = "?raw";

export async function resolve(specifier, context, nextResolve) {
  if (!specifier.endsWith(suffix)) return nextResolve(specifier, context);
  const resolved = await nextResolve(specifier.slice(0, -suffix.length), context);
  return { url: resolved.url + suffix, shortCircuit: true };
}

export async function load(url, context, nextLoad) {
  if (url.endsWith(".css")) return { format: "module", source: "", shortCircuit: true };
  if (!url.endsWith(suffix)) return nextLoad(url, context);
  const text = await readFile(new URL(url.slice(0, -suffix.length)), "utf8");
  return { format: "module", source: `export default ${JSON.stringify(text)};`, shortCircuit: true };
}
