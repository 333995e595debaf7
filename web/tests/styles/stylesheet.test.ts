import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { readAllSheets, readModuleSheets, readSheet, type Declaration } from "./css-reader";

const sheets = readAllSheets();
// The modules' own sheets use the same tokens.
const declarations = [...sheets, ...readModuleSheets()].flatMap((sheet) => sheet.declarations);
const tokenDeclarations = declarations.filter((declaration) => declaration.property.startsWith("--"));
const ruleDeclarations = declarations.filter((declaration) => !declaration.property.startsWith("--"));

// Colour values written out: hex, the colour functions, and the named colours a sheet might
// plausibly reach for (any other word in a colour property is caught below).
const colourLiteral = /#[0-9a-f]{3,8}\b|\b(?:rgba?|hsla?|hwb|lab|lch|oklab|oklch|color)\(/i;
const colourProperties =
  /^(?:color|background(?:-color)?|border(?:-(?:top|right|bottom|left|block|inline))?(?:-color)?|outline(?:-color)?|fill|stroke|box-shadow|text-shadow|filter|text-decoration(?:-color)?|accent-color|caret-color|column-rule(?:-color)?)$/;
// The only words a colour property may hold besides var(): no colour names.
const colourlessWords = new Set([
  "none", "transparent", "currentcolor", "inherit", "initial", "unset", "solid", "underline",
  "drop-shadow", "brightness", "blur", "color-mix", "in", "srgb", "var",
  // The platform's own accent colour.
  "auto",
]);

function where(declaration: Declaration): string {
  return `${declaration.file}: ${declaration.selector} { ${declaration.property}: ${declaration.value} }`;
}

describe("colours", () => {
  test("are written out only as design tokens", () => {
    const literal = ruleDeclarations.filter((declaration) => colourLiteral.test(declaration.value));
    assert.deepEqual(literal.map(where), []);
  });

  test("are named in colour properties only through tokens", () => {
    const named = ruleDeclarations.filter((declaration) => {
      if (!colourProperties.test(declaration.property)) return false;
      const words =
        declaration.value
          .replace(/var\(--[\w-]+\)/g, " ")
          .replace(/-?[\d.]+(?:[a-z]+|%)?/gi, " ")
          .match(/[a-z][a-z-]*/gi) ?? [];
      return words.some((word) => !colourlessWords.has(word.toLowerCase()));
    });
    assert.deepEqual(named.map(where), []);
  });

  test("come only from tokens that exist", () => {
    const defined = new Set(tokenDeclarations.map((declaration) => declaration.property));
    const missing = declarations.flatMap((declaration) =>
      [...declaration.value.matchAll(/var\((--[\w-]+)/g)]
        .map((match) => match[1] ?? "")
        .filter((name) => !defined.has(name))
        .map((name) => `${name} in ${where(declaration)}`),
    );
    assert.deepEqual(missing, []);
  });
});

describe("design tokens", () => {
  const tokens = readSheet("tokens.css").declarations.filter((declaration) => declaration.property.startsWith("--"));

  test("are all defined in the tokens sheet, once", () => {
    assert.deepEqual(
      tokenDeclarations.filter((declaration) => declaration.file !== "tokens.css").map(where),
      [],
    );
    const names = tokens.map((declaration) => declaration.property);
    assert.equal(new Set(names).size, names.length, `repeated: ${names}`);
  });

  // A palette token names its light and its dark value; the theme's colour scheme picks one.
  // Effects shared by both themes are single colours; sizes and spacing are lengths in pixels.
  test("define every colour for both themes", () => {
    const hex = "#[0-9a-f]{3,8}";
    const themed = new RegExp(`^light-dark\\(${hex}, ${hex}\\)$`, "i");
    const shared = new RegExp(`^${hex}$`, "i");
    const length = /^\d+px$/;
    const undefinedInATheme = tokens.filter(
      (token) => !themed.test(token.value) && !shared.test(token.value) && !length.test(token.value),
    );
    assert.deepEqual(undefinedInATheme.map(where), []);
    const palette = tokens.filter((token) => themed.test(token.value)).map((token) => token.property);
    for (const name of ["--bg", "--paper", "--ink", "--muted", "--line", "--blue", "--amber", "--soft", "--primary", "--primary-text", "--error"]) {
      assert.ok(palette.includes(name), `${name} has a light and a dark value`);
    }
  });
});

describe("theme selection", () => {
  // Which colour scheme the root ends up with: the matching declarations of `color-scheme`,
  // the more specific one winning, and the later one among equals.
  const schemes = declarations.filter((declaration) => declaration.property === "color-scheme");

  function specificity(selector: string): number {
    return (selector.match(/\[|:(?!not\()|\.|#/g) ?? []).length;
  }

  function schemeOf(theme: string | null, systemDark: boolean): string | undefined {
    const root = document.createElement("html");
    if (theme !== null) root.setAttribute("data-theme", theme);
    const candidates = schemes.flatMap((declaration, order) => {
      const conditions = declaration.conditions.every((condition) => {
        if (condition === "@media (prefers-color-scheme: dark)") return systemDark;
        throw new Error(`Unexpected condition ${condition}`);
      });
      // The root element here has no parent, so `:root` is spelled as the element itself.
      const selectors = declaration.selector.split(",").map((part) => part.trim());
      const matching = selectors.filter((selector) => root.matches(selector.replaceAll(":root", "html")));
      if (!conditions || matching.length === 0) return [];
      return [{ value: declaration.value, rank: Math.max(...matching.map(specificity)), order }];
    });
    candidates.sort((a, b) => a.rank - b.rank || a.order - b.order);
    return candidates.at(-1)?.value;
  }

  const cases: Array<[string | null, boolean, string]> = [
    [null, false, "light"],
    [null, true, "dark"],
    ["system", false, "light"],
    ["system", true, "dark"],
    ["light", true, "light"],
    ["light", false, "light"],
    ["dark", false, "dark"],
    ["dark", true, "dark"],
  ];
  for (const [theme, systemDark, expected] of cases) {
    test(`data-theme ${theme ?? "absent"} with the system ${systemDark ? "dark" : "light"} is ${expected}`, () => {
      assert.equal(schemeOf(theme, systemDark), expected);
    });
  }
});

describe("the sheets", () => {
  test("are all imported by the main stylesheet, each once", () => {
    const imported = readSheet("index.css").statements.map((statement) => statement.match(/^@import "\.\/(.+)"$/)?.[1]);
    const others = sheets.map((sheet) => sheet.file).filter((file) => file !== "index.css");
    assert.deepEqual([...imported].sort(), others);
  });

  test("dim the clock only inside the wall view", () => {
    const dimming = ruleDeclarations.filter((declaration) => declaration.selector.includes(".clock-dim"));
    assert.ok(dimming.length > 0);
    for (const declaration of dimming) {
      for (const selector of declaration.selector.split(",")) {
        assert.match(selector, /\.wall-view\.clock-dim|\.clock-dim\.wall-view/, where(declaration));
      }
    }
  });
});
