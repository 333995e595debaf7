// The research catalogue: a fixed JSON document bundled as its exact text, the same bytes the
// backend embeds to look up a publication's DOI.
import catalogText from "./evidence-catalog.json?raw";

export type ResultValue = "reported-improvement" | "no-clear-difference" | "mixed" | "uncertain" | "unfavorable";

export interface CatalogVerification {
  date: string;
  access: string;
  locator: string;
}

export interface CatalogSource {
  citation: string;
  title: string;
  doi: string;
  context: string;
  finding: string;
  limitation: string;
  verification: CatalogVerification;
}

export interface CatalogWindow {
  intro: string;
  overview: string[];
  limits: string;
}

export interface CatalogGoal {
  label: string;
}

export interface CatalogReference {
  source: string;
  locator: string;
}

export interface CatalogFinding {
  windows: string[];
  goals: string[];
  result: ResultValue;
  text: string;
  references: CatalogReference[];
}

export interface CatalogGeneral {
  text: string;
  source: string;
  locator: string;
}

export interface CatalogTopic {
  id: string;
  title: string;
  result: ResultValue;
  text: string;
  limits: string;
  references: CatalogReference[];
}

export interface CatalogExerciseAndFood {
  intro: string;
  topics: CatalogTopic[];
  limits: string;
}

export interface EvidenceCatalog {
  reviewedOn: string;
  sources: Record<string, CatalogSource>;
  windows: Record<string, CatalogWindow>;
  goals: Record<string, CatalogGoal>;
  findings: Record<string, CatalogFinding>;
  general: CatalogGeneral;
  exerciseAndFood: CatalogExerciseAndFood;
}

// The catalogue's text as bundled.
export const evidenceCatalogText: string = catalogText;

// Trusted data written with the application; its shape is checked by the tests, not at run time.
export const evidenceCatalog = JSON.parse(catalogText) as EvidenceCatalog;

export const resultLabels: Record<ResultValue, string> = {
  "reported-improvement": "Reported improvement",
  "no-clear-difference": "No clear difference",
  mixed: "Mixed findings",
  uncertain: "Uncertain findings",
  unfavorable: "Unfavorable finding",
};

// The public DOI resolver; the backend opens the same address.
export const doiResolver = "https://doi.org/";
