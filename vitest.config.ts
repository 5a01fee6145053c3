import { defineConfig } from "vitest/config";

export default defineConfig({
  esbuild: { jsx: "automatic" },
  resolve: { alias: { "@": new URL("./web", import.meta.url).pathname } },
  test: {
    include: ["tests/web/**/*.test.{ts,tsx}", "tests/data/**/*.test.ts"],
    // Component tests opt into jsdom with a file comment; pure logic runs in node.
    environment: "node",
    testTimeout: 120_000,
  },
});
