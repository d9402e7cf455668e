import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// The bridge replaces __ASSET_VERSION__ in index.html with the program's version and start time,
// so the window's cache can never serve files of an earlier run. Built asset references get it
// as a query, and the file names stay fixed (no content hashes) so the built folder is the same
// shape at every build.
function assetVersion(): Plugin {
  return {
    name: "ov-asset-version",
    enforce: "post",
    transformIndexHtml: {
      order: "post",
      handler: (html) =>
        html.replace(/((?:src|href)="\/assets\/[^"?]+)"/g, '$1?v=__ASSET_VERSION__"'),
    },
  };
}

export default defineConfig({
  plugins: [react(), assetVersion()],
  base: "/",
  build: {
    outDir: process.env.OV_UI_OUT_DIR || "dist",
    emptyOutDir: true,
    // The Windows window is Chromium-based and the Linux one WebKitGTK 4.1: nothing newer than both.
    target: ["es2020", "chrome100", "safari15"],
    cssTarget: ["chrome100", "safari15"],
    sourcemap: false,
    chunkSizeWarningLimit: 2000,
    rollupOptions: {
      output: {
        codeSplitting: false,
        entryFileNames: "assets/app.js",
        assetFileNames: "assets/[name][extname]",
      },
    },
  },
  test: {
    include: ["src/**/*.test.ts"],
    environment: "node",
  },
});
