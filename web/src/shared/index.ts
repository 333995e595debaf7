// What the page and the backend must agree on. The facts come from the one file the backend's
// build turns into constants too; the error codes are those the backend answers with.
import facts from "./shared-facts.json";

export const sharedFacts = facts;

export { errorCodes, knownErrorCode, type ErrorCode } from "./error-codes";
