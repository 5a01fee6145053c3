// Builds the web export into out/ at the repository root:
//   1. the nine sample data files are generated into gen/assets/;
//   2. web/public/assets/ is assembled: generated data, then the font taken
//      from its npm package, then everything under assets/ on top, so real
//      data files placed in assets/ win over generated ones;
//   3. the search's worker script is bundled into web/public/;
//   4. the Next.js static export is built and copied to out/.
//
// Options, for the native build, which runs the generator as a step of its
// own and this script only when one of its inputs changed:
//   --no-data          leave gen/assets/ as it is
//   --stamp FILE       touch FILE when the export is done, and
//   --depfile FILE     write FILE: every file and folder the export is made
//                      from, as the stamp's dependencies
import { execFileSync } from "node:child_process";
import { cpSync, existsSync, mkdirSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const env = { ...process.env, NEXT_TELEMETRY_DISABLED: "1" };
const run = (cmd, args) => execFileSync(cmd, args, { cwd: root, stdio: "inherit", env });

const args = process.argv.slice(2);
const option = (name) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : undefined;
};
const stamp = option("--stamp");
const depfile = option("--depfile");

const generator = join(root, "tools/datagen/main.ts");
if (existsSync(generator) && !args.includes("--no-data")) {
  run(join(root, "node_modules/.bin/tsx"), [generator, join(root, "gen/assets")]);
}

const publicAssets = join(root, "web/public/assets");
rmSync(publicAssets, { recursive: true, force: true });
mkdirSync(join(publicAssets, "fonts"), { recursive: true });

const generated = join(root, "gen/assets");
if (existsSync(generated)) cpSync(generated, publicAssets, { recursive: true });

const fontPackage = join(root, "node_modules/@expo-google-fonts/space-mono");
cpSync(join(fontPackage, "400Regular/SpaceMono_400Regular.ttf"), join(publicAssets, "fonts/SpaceMono-Regular.ttf"));
cpSync(join(fontPackage, "LICENSE_FONT"), join(publicAssets, "fonts/LICENSE_FONT"));

const own = join(root, "assets");
for (const name of readdirSync(own)) {
  if (name === ".gitkeep") continue;
  cpSync(join(own, name), join(publicAssets, name), { recursive: true });
}

// The search's index worker is a script of its own, served beside the page:
// the page's bundler does not bundle workers into a static export.
run(join(root, "node_modules/.bin/esbuild"), [
  join(root, "web/lib/index-worker.ts"),
  "--bundle",
  "--format=iife",
  "--minify",
  "--target=es2022",
  "--log-level=warning",
  `--outfile=${join(root, "web/public/index-worker.js")}`,
]);

run(join(root, "node_modules/.bin/next"), ["build", "web"]);

const exported = join(root, "web/out");
if (!existsSync(exported) || !statSync(join(exported, "index.html")).isFile()) {
  throw new Error("the static export did not produce web/out/index.html");
}
const out = join(root, "out");
rmSync(out, { recursive: true, force: true });
cpSync(exported, out, { recursive: true });

// The inputs: the web folder's sources (not what the build writes there, and
// not the folder itself, which the build touches), what goes into
// web/public/assets/, and the lock file that pins the framework.
function inputsUnder(path, skip = new Set()) {
  if (!existsSync(path)) return [];
  if (!statSync(path).isDirectory()) return [path];
  const found = [path];
  for (const name of readdirSync(path).sort()) {
    if (!skip.has(name)) found.push(...inputsUnder(join(path, name)));
  }
  return found;
}
if (stamp && depfile) {
  const notSources = new Set([".next", "out", "public", "node_modules", "next-env.d.ts", ".build.lock"]);
  const inputs = [
    ...inputsUnder(join(root, "web"), notSources).slice(1),
    ...inputsUnder(generated),
    ...inputsUnder(own),
    join(fontPackage, "400Regular/SpaceMono_400Regular.ttf"),
    join(fontPackage, "LICENSE_FONT"),
    join(root, "package-lock.json"),
    fileURLToPath(import.meta.url),
  ];
  // Make's quoting as Ninja reads it; a name with a line break cannot be
  // written, and its folder, listed anyway, still shows it come and go.
  const quote = (p) => p.replace(/\$/g, "$$$$").replace(/([ #\\])/g, "\\$1");
  const listed = inputs.filter((p) => !/[\r\n]/.test(p)).map(quote);
  writeFileSync(depfile, `${quote(stamp)}: ${listed.join(" \\\n  ")}\n`);
  rmSync(stamp, { force: true });
  writeFileSync(stamp, "exported\n");
}
