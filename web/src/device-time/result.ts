// Expected failures are answered, never thrown: callers branch on `ok`.
export type Result<T, R extends string = string> = { ok: true; value: T } | { ok: false; reason: R };
