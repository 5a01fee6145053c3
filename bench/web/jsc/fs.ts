// node:fs as the benchmarks use it, over the jsc shell's readFile.
declare function readFile(path: string): string;

export function readFileSync(path: string, _encoding?: string): string {
  return readFile(path);
}

export function existsSync(path: string): boolean {
  try {
    readFile(path);
    return true;
  } catch {
    return false;
  }
}
