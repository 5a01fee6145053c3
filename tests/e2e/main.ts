// Entry point of the browser suite: one server on loopback for out/, one
// chromium, every case in turn. An argument filters cases by name.
import { existsSync } from "node:fs";
import { join } from "node:path";
import { launchChromium } from "../support/browser";
import { OUT_DIR, startStaticServer } from "../support/static-server";
import { runCases } from "./harness";
import "./screen.e2e";

async function main(): Promise<number> {
  if (!existsSync(join(OUT_DIR, "index.html"))) {
    console.log(`no web export at ${OUT_DIR}; build it first`);
    console.log("0 passed, 1 failed");
    return 1;
  }
  const server = await startStaticServer();
  const browser = await launchChromium();
  try {
    return await runCases(browser, server, process.argv[2] ?? "");
  } finally {
    await browser.close();
    await server.close();
  }
}

main().then(
  (failed) => process.exit(failed > 0 ? 1 : 0),
  (error: unknown) => {
    console.error(error);
    console.log("0 passed, 1 failed");
    process.exit(1);
  },
);
