// Pure queries over the research catalogue; catalogue order is the key order of its objects.
import { windowPresets } from "../clock";
import { evidenceCatalog, type CatalogFinding } from "./catalog";

export type FindingEntry = [id: string, finding: CatalogFinding];
export type WindowPreset = (typeof windowPresets)[number];

export function findingsFor(window: string, goals: readonly string[] = []): FindingEntry[] {
  return Object.entries(evidenceCatalog.findings).filter(
    ([, finding]) =>
      finding.windows.includes(window) && (goals.length === 0 || goals.some((goal) => finding.goals.includes(goal))),
  );
}

export function sourcesFor(window: string): string[] {
  const keys = new Set<string>();
  for (const [, finding] of findingsFor(window)) {
    for (const reference of finding.references) keys.add(reference.source);
  }
  return [...keys];
}

export function windowKeyFor(eatingMinutes: number): string {
  return windowPresets.find((preset) => preset.eatingMinutes === eatingMinutes)?.id ?? "custom";
}

export function goalsStudied(window: string, goals: readonly string[]): string[] {
  return goals.filter((goal) => findingsFor(window, [goal]).length > 0);
}

// Most studied goals first, then most publications, then the longest eating window: the last key
// differs for every preset, so the order is total.
export function orderPresets(goals: readonly string[]): WindowPreset[] {
  const kept = goals.length === 0 ? [...windowPresets] : windowPresets.filter((preset) => goalsStudied(preset.id, goals).length > 0);
  const rank = (preset: WindowPreset): number[] => [
    goalsStudied(preset.id, goals).length,
    sourcesFor(preset.id).length,
    preset.eatingMinutes,
  ];
  return kept
    .map((preset) => ({ preset, keys: rank(preset) }))
    .sort((a, b) => {
      for (let i = 0; i < a.keys.length; i += 1) {
        const difference = (b.keys[i] ?? 0) - (a.keys[i] ?? 0);
        if (difference !== 0) return difference;
      }
      return 0;
    })
    .map(({ preset }) => preset);
}

export function publicationCountText(window: string): string {
  const count = sourcesFor(window).length;
  if (count === 0) return "No specific summary";
  return `${count} cited publication${count === 1 ? "" : "s"}`;
}

const hba1c = /\bHbA1c\b/g;

export function explainTerms(text: string): string {
  return text.replace(hba1c, "HbA1c (a measure of average blood sugar over about three months)");
}
