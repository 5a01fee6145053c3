// Builds the web export into out/ at the repository root:
//   1. the nine sample data files are generated into gen/assets/;
//   2. web/public/assets/ is assembled: generated data, then the font taken
//      from its npm package, then everything under assets/ on top, so real
//      data files placed in assets/ win over generated ones;
//   3. the Next.js static export is built and copied to out/.
import { execFileSync } from "node:child_process";
import { cpSync, existsSync, mkdirSync, readdirSync, rmSync, statSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const env = { ...process.env, NEXT_TELEMETRY_DISABLED: "1" };
const run = (cmd, args) => execFileSync(cmd, args, { cwd: root, stdio: "inherit", env });

const generator = join(root, "tools/datagen/main.ts");
if (existsSync(generator)) {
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

run(join(root, "node_modules/.bin/next"), ["build", "web"]);

const exported = join(root, "web/out");
if (!existsSync(exported) || !statSync(join(exported, "index.html")).isFile()) {
  throw new Error("the static export did not produce web/out/index.html");
}
const out = join(root, "out");
rmSync(out, { recursive: true, force: true });
cpSync(exported, out, { recursive: true });
