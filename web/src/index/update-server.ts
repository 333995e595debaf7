// Named in the privacy dialog; must name the host of the update endpoint the backend contacts.
export const updateServer = {
  domain: "updates.nimbrel.app",
  hostingProvider: "Nimbrel's hosting provider",
} as const;
