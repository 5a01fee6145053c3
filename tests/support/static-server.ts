// A static file server for the web export (out/), bound to 127.0.0.1 on a
// free port. It resolves paths the way the desktop host does: query and
// fragment cut off, the path percent-decoded, then tried as it is, with
// ".html" added and with "/index.html" added, and otherwise answered with the
// main document, always with status 200. Tests can replace single paths with
// an answer of their own (a broken data file, a 404) without touching out/.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import { readFile, stat } from "node:fs/promises";
import type { AddressInfo } from "node:net";
import { extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

/** The repository's web export. */
export const OUT_DIR = resolve(fileURLToPath(new URL("../../out", import.meta.url)));

/** A replacement answer for one path. */
export interface OverrideAnswer {
  status?: number;
  body: string | Uint8Array;
  contentType?: string;
}

export interface StaticServer {
  /** The origin, e.g. "http://127.0.0.1:41234" (no trailing slash). */
  readonly origin: string;
  readonly port: number;
  /** Answer `path` (e.g. "/assets/geo.json") with `answer`, or with the stored file again when `answer` is null. */
  setOverride(path: string, answer: OverrideAnswer | null): void;
  /** Serve `path` as if the file were missing from the export (the main document is answered instead). */
  hide(path: string): void;
  clearOverrides(): void;
  /** Paths requested so far, in order (after decoding, without query). */
  readonly requests: readonly string[];
  close(): Promise<void>;
}

export interface StaticServerOptions {
  /** The folder to serve; the repository's out/ unless given. */
  root?: string;
}

const MIME_TYPES: Readonly<Record<string, string>> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".txt": "text/plain; charset=utf-8",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".svg": "image/svg+xml",
  ".ttf": "font/ttf",
  ".woff": "font/woff",
  ".woff2": "font/woff2",
};

function mimeType(path: string): string {
  return MIME_TYPES[extname(path).toLowerCase()] ?? "application/octet-stream";
}

function requestPath(url: string | undefined): string {
  const raw = (url ?? "/").split(/[?#]/, 1)[0] || "/";
  try {
    return decodeURIComponent(raw);
  } catch {
    return raw;
  }
}

export async function startStaticServer(options: StaticServerOptions = {}): Promise<StaticServer> {
  const root = resolve(options.root ?? OUT_DIR);
  const overrides = new Map<string, OverrideAnswer>();
  const hidden = new Set<string>();
  const requests: string[] = [];

  // Only files inside the root are served; ".." can never climb out of it.
  async function fileAt(path: string): Promise<string | null> {
    if (hidden.has(path)) return null;
    const full = normalize(join(root, path));
    if (full !== root && !full.startsWith(root + sep)) return null;
    try {
      return (await stat(full)).isFile() ? full : null;
    } catch {
      return null;
    }
  }

  async function resolveFile(path: string): Promise<string | null> {
    for (const candidate of [path, `${path}.html`, `${path.replace(/\/$/, "")}/index.html`, "/index.html"]) {
      const found = await fileAt(candidate);
      if (found) return found;
    }
    return null;
  }

  async function answer(req: IncomingMessage, res: ServerResponse): Promise<void> {
    const path = requestPath(req.url);
    requests.push(path);
    const override = overrides.get(path);
    if (override) {
      res.writeHead(override.status ?? 200, { "Content-Type": override.contentType ?? mimeType(path), "Cache-Control": "no-store" });
      res.end(override.body);
      return;
    }
    const file = await resolveFile(path);
    if (!file) {
      res.writeHead(500, { "Content-Type": "text/plain" });
      res.end("the export holds no index.html");
      return;
    }
    const body = await readFile(file);
    res.writeHead(200, { "Content-Type": mimeType(file), "Cache-Control": "no-store" });
    res.end(body);
  }

  const server: Server = createServer((req, res) => {
    answer(req, res).catch((error: unknown) => {
      if (!res.headersSent) res.writeHead(500, { "Content-Type": "text/plain" });
      res.end(String(error));
    });
  });
  await new Promise<void>((done, fail) => {
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => done());
  });
  const { port } = server.address() as AddressInfo;

  return {
    origin: `http://127.0.0.1:${port}`,
    port,
    requests,
    setOverride(path, answerFor) {
      if (answerFor) overrides.set(path, answerFor);
      else overrides.delete(path);
    },
    hide(path) {
      hidden.add(path);
    },
    clearOverrides() {
      overrides.clear();
      hidden.clear();
    },
    close() {
      return new Promise<void>((done) => {
        server.closeAllConnections();
        server.close(() => done());
      });
    },
  };
}
