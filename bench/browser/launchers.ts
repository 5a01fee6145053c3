// The benchmark ends with whatever launched it. `npx tsx bench.ts` puts npm,
// a shell and tsx's own process between the terminal and this one, and not
// all of them pass a signal on: SIGTERM to npx ends npm and its shell but not
// tsx, SIGHUP to tsx ends tsx alone, and this process would go on driving its
// browser with no one to see it. So the launchers, the ancestors in this
// process's group (the one the shell made for the command typed), are
// watched, and once one of them has gone this process hangs itself up:
// playwright closes the browser on SIGHUP and the run fails as on any error;
// before the browser is up, a hang-up simply ends the process.
import { readFileSync } from "node:fs";

interface Stat {
  state: string;
  ppid: number;
  group: number;
  started: string;
}

function stat(pid: number): Stat | undefined {
  try {
    // The name in parentheses may hold spaces; the fields after it do not.
    const text = readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = text.slice(text.lastIndexOf(")") + 2).split(" ");
    return { state: fields[0], ppid: Number(fields[1]), group: Number(fields[2]), started: fields[19] };
  } catch {
    return undefined;
  }
}

interface Launcher {
  pid: number;
  started: string;
}

function launchers(): Launcher[] {
  const own = stat(process.pid);
  const found: Launcher[] = [];
  if (own === undefined) return found;
  for (let pid = own.ppid; pid > 1; ) {
    const parent = stat(pid);
    if (parent === undefined || parent.group !== own.group) break;
    found.push({ pid, started: parent.started });
    pid = parent.ppid;
  }
  return found;
}

/** A launcher has gone when its process id is free, taken by another
 * process (another start time), or left to a zombie. */
function gone({ pid, started }: Launcher): boolean {
  const now = stat(pid);
  return now === undefined || now.started !== started || now.state === "Z" || now.state === "X";
}

export function endWithLaunchers(intervalMs = 500): void {
  const watched = launchers();
  if (watched.length === 0) return;
  const timer = setInterval(() => {
    if (!watched.some(gone)) return;
    clearInterval(timer);
    process.kill(process.pid, "SIGHUP");
  }, intervalMs);
  timer.unref();
}
