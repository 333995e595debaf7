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
    // WebKit preloads modules natively; the polyfill would only add code to the entry.
    modulePreload: { polyfill: false },
    // No data: URLs: the page's security policy admits images and fonts only from the page itself.
    assetsInlineLimit: 0,
    rolldownOptions: {
      output: {
        entryFileNames: "assets/[name]-[hash].js",
        chunkFileNames: "assets/[name]-[hash].js",
        assetFileNames: "assets/[name]-[hash][extname]",
        codeSplitting: { groups: moduleChunks },
      },
    },
  },
});
