import { defineConfig } from "vite";

// Each page module is its own chunk, named after its folder under src/, so the shell and the
// modules refer to each other as "/assets/<module>-<hash>.<ext>".
const moduleChunks = [
  { name: "dom", test: /[\\/]src[\\/]dom[\\/]/ },
  // The date-time and schema libraries travel with the module that re-exports them.
  {
    name: "device-time",
    test: /[\\/]src[\\/]device-time[\\/]|[\\/]node_modules[\\/](zod|temporal-polyfill|temporal-spec|temporal-utils)[\\/]/,
  },
  { name: "logging", test: /[\\/]src[\\/]logging[\\/]/ },
  { name: "updates", test: /[\\/]src[\\/]updates[\\/]/ },
];

export default defineConfig({
  build: {
    // The browsers that have been widely available for 30 months, as later Vite releases name them
    // by default: WebKit 16.4 understands every feature the page uses, so little is rewritten.
    target: ["chrome111", "edge111", "firefox114", "safari16.4", "ios16.4"],
    cssMinify: "lightningcss",
    // WebKit preloads modules natively; the polyfill would only add code to the entry.
    modulePreload: { polyfill: false },
    // No data: URLs: the page's security policy admits images and fonts only from the page itself.
    assetsInlineLimit: 0,
    rollupOptions: {
      // Zod's comments about esbuild name its pure-call marker where Rollup looks for one; Rollup
      // only drops such a comment, so that note is left out and every other warning shown.
      onwarn(warning, warn) {
        if (warning.code === "INVALID_ANNOTATION" && warning.id?.includes("/node_modules/zod/")) return;
        warn(warning);
      },
      output: {
        entryFileNames: "assets/[name]-[hash].js",
        chunkFileNames: "assets/[name]-[hash].js",
        assetFileNames: "assets/[name]-[hash][extname]",
        manualChunks: (id) => moduleChunks.find((chunk) => chunk.test.test(id))?.name,
      },
    },
  },
});
