"""Many concurrent fetches of the largest data file, in the real window.

For each scenario the automation build is started afresh under WebKitWebDriver
on a private X display and left to load its page. Then page script fetches
/assets/thesaurus.json COUNT times at once (optionally aborting every second
one once half its body has come), reads every other body whole and checks its
length and a 32-bit hash against out/assets/thesaurus.json; LATE ms after the
burst it fetches a small file (/assets/geo.json) and the large one once more.
Meanwhile the RSS of the host (the UI process, where the scheme is answered)
and of the web process is sampled every 100 ms.

Printed per scenario: the host's RSS before (base), at its peak and some
seconds after the last body; the web process's peak; how long the burst took;
how many bodies came complete and correct; how long the late fetches took; and
where the bytes waited: the moment the host had handed the web view the last
bytes of the bodies (from the request trace) against the moment the page had
them all. This is a benchmark, not a test: it asserts nothing.

    python3 bench/host/concurrent_fetch_bench.py [--counts 100,300] [--late 1000]
        [--after 12] [--limit-mib 9000]   (OSTREL_BUILD_DIR, default build/)
"""

import argparse
import os
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(__file__))
import lifetime  # noqa: E402
from realwindow import PROGRAM, ROOT, Bench, load_average, memory  # noqa: E402

FILE = os.path.join(ROOT, "out", "assets", "thesaurus.json")
URL = "/assets/thesaurus.json"
SMALL_URL = "/assets/geo.json"

READY = """
const done = arguments[arguments.length - 1];
const tick = () => performance.getEntriesByName('ostrel:entries-ready', 'mark').length
  ? done(true) : setTimeout(tick, 50);
tick();
"""

BURST = """
const done = arguments[arguments.length - 1];
const [count, abortHalf, late, url, smallUrl, length, digest] = arguments;
const origin = performance.timeOrigin;
const hash = (buffer) => {
  const words = new Uint32Array(buffer, 0, buffer.byteLength >> 2);
  let h = 0x811c9dc5;
  for (let i = 0; i < words.length; i++) h = Math.imul(h ^ words[i], 16777619);
  const tail = new Uint8Array(buffer, words.length * 4);
  for (let i = 0; i < tail.length; i++) h = Math.imul(h ^ tail[i], 16777619);
  return h >>> 0;
};
const one = async (target, abort) => {
  const controller = new AbortController();
  const start = performance.now();
  try {
    const response = await fetch(target, { signal: controller.signal });
    const head = performance.now() - start;
    if (abort) {
      const reader = response.body.getReader();
      let got = 0;
      while (got < length / 2) {
        const { value, done: end } = await reader.read();
        if (end) break;
        got += value.length;
      }
      controller.abort();
      return { aborted: true, head, end: origin + performance.now() };
    }
    const buffer = await response.arrayBuffer();
    const ok = target !== url || (buffer.byteLength === length && hash(buffer) === digest);
    return { ok, head, took: performance.now() - start, end: origin + performance.now() };
  } catch (error) {
    return { error: String(error), end: origin + performance.now() };
  }
};
const begun = origin + performance.now();
const burst = [];
for (let i = 0; i < count; i++) burst.push(one(url, abortHalf && i % 2 === 1));
const lateOnes = new Promise((resolve) => setTimeout(
  () => Promise.all([one(smallUrl, false), one(url, false)]).then(resolve), late));
Promise.all([Promise.all(burst), lateOnes]).then(([results, [small, large]]) => {
  const whole = results.filter((r) => !r.aborted && !r.error);
  done({
    begun,
    lastBody: Math.max(...results.map((r) => r.end)),
    complete: whole.filter((r) => r.ok).length,
    wrong: whole.filter((r) => !r.ok).length,
    aborted: results.filter((r) => r.aborted).length,
    errors: results.filter((r) => r.error).map((r) => r.error).slice(0, 3),
    small, large,
  });
});
"""


def fnv_words(path):
    data = open(path, "rb").read()
    h = 0x811C9DC5
    words = len(data) // 4
    import array
    u32 = array.array("I")
    u32.frombytes(data[: words * 4])
    if sys.byteorder != "little":
        u32.byteswap()
    for w in u32:
        h = ((h ^ w) * 16777619) & 0xFFFFFFFF
    for b in data[words * 4:]:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return len(data), h


def trace_last_bytes(path, since_ms):
    """The latest time at which the host handed the web view the last bytes of
    a data-file answer received after `since_ms`."""
    latest = None
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 5 or not fields[0].endswith("thesaurus.json"):
                continue
            try:
                received, last = float(fields[1]), fields[4]
            except ValueError:
                continue
            if received >= since_ms and last != "-":
                latest = max(latest or 0.0, float(last))
    return latest


def sample(session, state, stop, limit_mib):
    while not stop.is_set():
        found = memory(session.pid)
        host = found.get("host", (0.0, 0.0))[0]
        web = found.get("WebKitWebProcess", (0.0, 0.0))[0]
        state["host_peak"] = max(state.get("host_peak", 0.0), host)
        state["web_peak"] = max(state.get("web_peak", 0.0), web)
        if sum(rss for rss, _ in found.values()) > limit_mib:
            state["over_limit"] = True
            os.kill(session.pid, 9)
            return
        time.sleep(0.1)


def scenario(bench, trace, count, abort_half, args, expected):
    session = bench.session(PROGRAM)
    try:
        session.async_script(READY)
        time.sleep(2.0)
        base = memory(session.pid)["host"][0]
        state, stop = {}, threading.Event()
        sampler = threading.Thread(target=sample, args=(session, state, stop, args.limit_mib))
        sampler.start()
        result = {}
        # The sampler stops however the burst ends: a signal arrives as an
        # exception, and a sampler left running would keep the interpreter
        # from exiting.
        try:
            try:
                # The burst may outlast WebDriver's usual limits.
                session.call("POST", "/timeouts", {"script": 1800000})
                result = session.driver.request(
                    "POST", f"/session/{session.id}/execute/async",
                    {"script": BURST, "args": [count, abort_half, args.late, URL, SMALL_URL,
                                               *expected]},
                    timeout=1800)
            except Exception as error:  # a killed program or a timed-out script
                result = {"failed": str(error)[:120]}
            if "failed" not in result:
                time.sleep(args.after)
        finally:
            stop.set()
            sampler.join()
        after = None if state.get("over_limit") else memory(session.pid).get("host", (0,))[0]
        handed = trace_last_bytes(trace, result.get("begun", 0)) if "begun" in result else None
        return base, state, after, result, handed
    finally:
        try:
            bench.end(session)
        except Exception:
            pass


def fmt(value, unit=""):
    return "n/a" if value is None else f"{value:,.0f}{unit}"


def main():
    lifetime.own()
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--counts", default="100,300")
    parser.add_argument("--late", type=int, default=1000, help="ms after the burst")
    parser.add_argument("--after", type=float, default=12.0, help="s after the last body")
    parser.add_argument("--limit-mib", type=float, default=9000.0,
                        help="the program's processes together; beyond it the scenario stops")
    args = parser.parse_args()
    expected = fnv_words(FILE)
    handle, trace = tempfile.mkstemp(prefix="ostrel-burst-", suffix=".tsv")
    os.close(handle)
    print(f"load average before: {load_average()}  file: {expected[0]:,} bytes")
    bench = Bench(OSTREL_REQUEST_TRACE=trace)
    rows = []
    try:
        for count in (int(c) for c in args.counts.split(",")):
            for abort_half in (False, True):
                base, state, after, r, handed = scenario(bench, trace, count, abort_half, args,
                                                         expected)
                rows.append((count, abort_half, base, state, after, r, handed))
    finally:
        bench.close()
        os.unlink(trace)
    print(f"load average after: {load_average()}")
    print()
    print("fetches  aborts  host base  host peak  peak-base  host after  web peak  burst s"
          "  complete  wrong  aborted  small late ms  large late ms  host handed last s")
    for count, abort_half, base, state, after, r, handed in rows:
        if "failed" in r or state.get("over_limit"):
            print(f"{count:7}  {'half' if abort_half else 'none':>6}  {base:9,.0f}"
                  f"  {state.get('host_peak', 0):9,.0f}  stopped: "
                  f"{'over the memory limit' if state.get('over_limit') else r.get('failed')}")
            continue
        burst = (r["lastBody"] - r["begun"]) / 1000.0
        small = r["small"].get("took")
        large = r["large"].get("took")
        handed_s = None if handed is None else (handed - r["begun"]) / 1000.0
        print(f"{count:7}  {'half' if abort_half else 'none':>6}  {base:9,.0f}"
              f"  {state['host_peak']:9,.0f}  {state['host_peak'] - base:9,.0f}"
              f"  {fmt(after):>10}  {state['web_peak']:8,.0f}  {burst:7.1f}"
              f"  {r['complete']:8}  {r['wrong']:5}  {r['aborted']:7}  {fmt(small):>13}"
              f"  {fmt(large):>13}  {'n/a' if handed_s is None else f'{handed_s:.1f}':>18}")
        if r["errors"]:
            print("         errors:", "; ".join(r["errors"]))
    print("\nRSS in MiB; 'host handed last' is when the host's streams had given the web view"
          " their last bytes, against 'burst', when the page had every body.")


if __name__ == "__main__":
    main()
