import { createHash } from "node:crypto";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import type { NextConfig } from "next";

// What the build writes or installs into the web folder, not its sources.
const NOT_SOURCES = new Set([".next", "out", "node_modules", "next-env.d.ts", ".build.lock"]);

// A digest of every source file under `dir` (its path and its bytes, in path
// order) and of the lock file that pins the framework. The build id names a
// folder of the export and is written into its pages; made from the sources
// instead of at random, two builds of the same sources export the same bytes.
export function sourceDigest(dir: string, lockFile: string): string {
  const hash = createHash("sha256");
  const visit = (folder: string, prefix: string): void => {
    const entries = readdirSync(folder, { withFileTypes: true })
      .filter((entry) => prefix !== "" || !NOT_SOURCES.has(entry.name))
      .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    for (const entry of entries) {
      const path = join(folder, entry.name);
      if (entry.isDirectory()) {
        visit(path, `${prefix}${entry.name}/`);
      } else if (entry.isFile()) {
        const bytes = readFileSync(path);
        hash.update(`${prefix}${entry.name}\0${bytes.length}\0`);
        hash.update(bytes);
      }
    }
  };
  visit(dir, "");
  hash.update(readFileSync(lockFile));
  return hash.digest("base64url").slice(0, 21);
}

// The page is exported once as static files and served from inside the
// desktop executable, so nothing may depend on a server at run time.
const config: NextConfig = {
  output: "export",
  images: { unoptimized: true },
  trailingSlash: false,
  poweredByHeader: false,
  reactStrictMode: true,
  generateBuildId: () => sourceDigest(__dirname, join(__dirname, "..", "package-lock.json")),
};

export default config;
