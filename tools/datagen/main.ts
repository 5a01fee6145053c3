// Writes the nine sample data files into the directory named by the one
// argument.  The output is the same bytes on every run.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { generateDataFiles } from "./generate";

const dir = process.argv[2];
if (!dir) {
  process.stderr.write("usage: tsx tools/datagen/main.ts <output directory>\n");
  process.exit(2);
}
mkdirSync(dir, { recursive: true });
let records = 0;
let bytes = 0;
const files = generateDataFiles();
for (const f of files) {
  const data = Buffer.from(f.text, "utf8");
  writeFileSync(join(dir, f.file), data);
  records += f.records.length;
  bytes += data.length;
}
process.stdout.write(`datagen: ${files.length} files, ${records} records, ${bytes} bytes in ${dir}\n`);
