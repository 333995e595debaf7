// Named in the privacy dialog: the host of the update endpoint the backend contacts and who hosts
// it, from the build setting the backend's build reads too. Only these two fields are imported,
// so the update key never reaches the page.
import { host, hostingProvider } from "../../../packaging/update-server.json";

export const updateServer = { host, hostingProvider } as const;
