// The research catalogue, its queries and the panels that present it.
export { doiResolver, evidenceCatalog, evidenceCatalogText, resultLabels } from "./catalog";
export type {
  CatalogExerciseAndFood,
  CatalogFinding,
  CatalogGeneral,
  CatalogGoal,
  CatalogReference,
  CatalogSource,
  CatalogTopic,
  CatalogVerification,
  CatalogWindow,
  EvidenceCatalog,
  ResultValue,
} from "./catalog";
export {
  explainTerms,
  findingsFor,
  goalsStudied,
  orderPresets,
  publicationCountText,
  sourcesFor,
  windowKeyFor,
} from "./queries";
export type { FindingEntry, WindowPreset } from "./queries";
export { citationLink, studyDetails } from "./links";
export type { PublicationOpener } from "./links";
export { exerciseAndFoodPanel, researchPanel } from "./panels";
export type { ResearchPanel } from "./panels";
