// The setup dialog's fixed texts.
export const setupTexts = {
  intro: "Choose your eating hours. Change or pause anytime.",
  filterNone: "Filter by goals (optional)",
  filterIntro:
    "Explore selected studies, including mixed results and no clear benefit. A match means the topic was studied. Your selections are not saved.",
  noMatch: "No match for your selected window. Your times stay the same. Clear filters to see all windows.",
  ratios: "Ratios mean fasting : eating.",
  orderRule:
    "Windows matching more topics come first, including mixed or uncertain results. Ties use publication counts, then longer eating windows. Publications can cover the same trials; more citations do not mean greater benefit or stronger evidence.",
  orderedByCoverage: "Ordered by research coverage, not health benefits.",
  matching: (count: number) =>
    `${count} window${count === 1 ? "" : "s"} with research on your goals. Select one to read the findings.`,
  noStudies: "No matching studies here. Clear filters or enter your own times.",
  endHint: "Earlier than start means the next day.",
  previewEmpty: "Choose a duration and start time, or enter both times.",
  sameTimes: "Start and end times must be different.",
  submitEmpty: "Enter both a start and an end time.",
  safety: "For adults. Not medical advice. Stop if you feel unwell and follow your healthcare professional\u2019s advice.",
} as const;
