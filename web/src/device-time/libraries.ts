// The schema library must be told not to compile validators with `new Function` before any
// schema exists: the page's security policy refuses it. Every schema imports `z` from here.
import { z } from "zod";
import { Temporal } from "temporal-polyfill";

z.config({ jitless: true });

// WebKit has no native Temporal; the polyfill answers from the platform's own zone data.
export { Temporal, z };
