// Reads the page's stylesheets into flat declarations: enough CSS for our own sheets (rules,
// at-rules with nested rules, statements such as @import), not a general parser.
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";

export const stylesFolder = new URL("../../src/styles/", import.meta.url).pathname;
const sourceFolder = new URL("../../src/", import.meta.url).pathname;

export interface Declaration {
  file: string;
  // The enclosing at-rule preludes, outermost first, such as "@media (max-width: 760px)".
  conditions: string[];
  selector: string;
  property: string;
  value: string;
  important: boolean;
}

export interface Sheet {
  file: string;
  statements: string[];
  declarations: Declaration[];
}

function withoutComments(text: string): string {
  return text.replace(/\/\*[\s\S]*?\*\//g, "");
}

// The index of the brace that closes the one opened just before `from`.
function closingBrace(text: string, from: number): number {
  let depth = 1;
  for (let index = from; index < text.length; index += 1) {
    if (text[index] === "{") depth += 1;
    if (text[index] === "}") depth -= 1;
    if (depth === 0) return index;
  }
  throw new Error("Unbalanced braces.");
}

function readDeclarations(body: string, context: Omit<Declaration, "property" | "value" | "important">): Declaration[] {
  return body
    .split(";")
    .map((part) => part.trim())
    .filter((part) => part !== "")
    .map((part) => {
      const colon = part.indexOf(":");
      if (colon < 0) throw new Error(`Not a declaration: ${part}`);
      const raw = part.slice(colon + 1).trim();
      const important = /!important$/.test(raw);
      return {
        ...context,
        property: part.slice(0, colon).trim(),
        value: raw.replace(/\s*!important$/, ""),
        important,
      };
    });
}

function readBlock(text: string, file: string, conditions: string[], sheet: Sheet): void {
  let rest = text.trim();
  while (rest !== "") {
    const open = rest.indexOf("{");
    const semicolon = rest.indexOf(";");
    if (semicolon >= 0 && (open < 0 || semicolon < open)) {
      sheet.statements.push(rest.slice(0, semicolon).trim());
      rest = rest.slice(semicolon + 1).trim();
      continue;
    }
    if (open < 0) throw new Error(`Stray text in ${file}: ${rest}`);
    const prelude = rest.slice(0, open).trim().replace(/\s+/g, " ");
    const close = closingBrace(rest, open + 1);
    const body = rest.slice(open + 1, close);
    if (prelude.startsWith("@")) readBlock(body, file, [...conditions, prelude], sheet);
    else sheet.declarations.push(...readDeclarations(body, { file, conditions, selector: prelude }));
    rest = rest.slice(close + 1).trim();
  }
}

// `file` is named relative to the styles folder, or given as a path relative to `folder`.
export function readSheet(file: string, folder = stylesFolder): Sheet {
  const sheet: Sheet = { file, statements: [], declarations: [] };
  readBlock(withoutComments(readFileSync(join(folder, file), "utf8")), file, [], sheet);
  return sheet;
}

export function readAllSheets(): Sheet[] {
  return readdirSync(stylesFolder)
    .filter((file) => file.endsWith(".css"))
    .sort()
    .map((file) => readSheet(file));
}

// The sheets a lazily loaded module brings along, named by their path below src/.
export function readModuleSheets(): Sheet[] {
  return readdirSync(sourceFolder, { withFileTypes: true })
    .filter((entry) => entry.isDirectory() && entry.name !== "styles")
    .flatMap((entry) =>
      readdirSync(join(sourceFolder, entry.name))
        .filter((file) => file.endsWith(".css"))
        .map((file) => `${entry.name}/${file}`),
    )
    .sort()
    .map((file) => readSheet(file, sourceFolder));
}
