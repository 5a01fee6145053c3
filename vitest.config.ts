import { defineConfig } from "vitest/config";

export default defineConfig({
  esbuild: { jsx: "automatic" },
  resolve: { alias: { "@": new URL("./web", import.meta.url).pathname } },
  test: {
    include: ["tests/web/**/*.test.{ts,tsx}", "tests/data/**/*.test.ts"],
    // Component tests opt into jsdom with a file comment; pure logic runs in node.
    environment: "node",
    // Generous: the data tests read and write the full files, and a busy
    // machine must not turn them into failures.
    testTimeout: 120_000,
    hookTimeout: 120_000,
  },
});
