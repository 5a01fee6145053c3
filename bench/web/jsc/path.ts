// node:path's join for the absolute, slash-separated paths the benchmarks build.
export function join(...parts: string[]): string {
  const out: string[] = [];
  for (const segment of parts.join("/").split("/")) {
    if (segment === "" || segment === ".") continue;
    if (segment === "..") out.pop();
    else out.push(segment);
  }
  return (parts[0]?.startsWith("/") ? "/" : "") + out.join("/");
}
