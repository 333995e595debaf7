// Loaded before every test file: TypeScript first, then the test set-up written in it. One module
// orders the two because Node 18 starts several --import modules at once.
import "tsx";

await import("./setup.ts");
