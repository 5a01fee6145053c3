"""Where the desktop program's time and memory go, in the real window.

Three programs are started in turn by WebKitWebDriver on a private X display,
several times each:
- the bare window: GTK + WebKitGTK with a one-paragraph page (host_floor);
- the fetch floor: the program's own start-up and scheme handler over a table
  of a one-paragraph page that fetches the same nine data files over
  ostrel://localhost and JSON.parses them (host_fetch_floor);
- the program's automation build.
For each start it reads the page's performance marks (ostrel:fetch:<file>,
ostrel:response:, ostrel:body:, ostrel:parsed:, ostrel:normalised:,
ostrel:entries-ready, ostrel:search-prepare-start, ostrel:search-prepared,
ostrel:results-committed, ostrel:results-painted), the host's request trace
(OSTREL_REQUEST_TRACE: path, received, looked up, first bytes, last bytes),
the moment the total first reads the full record count and the next frame,
keystroke to painted list for 1, 2, 3 and 6 characters of Latin and Myanmar
script typed through WebDriver (the first keystroke after loading apart,
and, in a start of its own, one that arrives while the search preparation
still runs), the paint floor (the list replaced by plain-DOM cards of the
same shape in the program's own window, measured from a key event like a
keystroke), a burst (a six-letter word typed at 30 and at 100 ms per key),
and the RSS and PSS of every process after loading and after 200 searches. Prints medians and the ratio of each figure to
its floor from the same run; a mark or trace the build does not write is
shown as n/a. This is a benchmark, not a test: it asserts nothing.

    python3 bench/host/breakdown_bench.py [--runs N] [--repeats K] [--load-only] [--page-more-only]
                                          [--busy N]
                                                     (OSTREL_BUILD_DIR, default build/)

The keystrokes also give the time from the new list's first paint to the
paint of its whole page of cards (250, or all of a shorter list). A page more
is timed on the whole list of 'a' at 800x600 and 1280x800, brought by a steady
wheel and by End: the longest task and the longest frame gap from its scroll
to the frame after its whole grown page, and the time to that frame
(--page-more-only prints these alone, from starts of the program only). --busy N
keeps N further processes spinning on a core each for the whole run, to see
the figures on a loaded machine.

--load-only stops each start of the program once the search preparation has
ended (no keystrokes, bursts or searches) and prints the loading figures
alone, so that many starts of two builds can be compared back to back.
"""

import argparse
import json
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
import lifetime  # noqa: E402
from realwindow import (FETCH_FLOOR, FLOOR, FLOOR_LOADED, PAINT, PROGRAM, ROOT, Bench, Keyboard,  # noqa: E402
                        load_average, median, memory, watch)

# The program's nine data files, in the order its page asks for them.
FILES = ["cenglishtoostrel.json", "ostreltoenglish.json", "epod.json", "englishtopwo.json",
         "thesaurus.json", "medical.json", "geo.json", "political.json", "zera.json"]
DATA_DIR = os.path.join(ROOT, "out", "assets")
SEARCH_BOX = 'input[aria-label="Search dictionary"]'
LENGTHS = (1, 2, 3, 6)
SEARCHES = 200

MARKS = """
return { origin: performance.timeOrigin,
         marks: performance.getEntriesByType('mark').map((m) => [m.name, m.startTime]),
         measures: performance.getEntriesByType('measure').map((m) => [m.name, m.duration]),
         parsed: performance.getEntriesByType('navigation')[0]?.domInteractive ?? null };
"""

# Resolves with the page's clock at the frame after the total first reads
# `arguments[0]` results (digits only, whatever the grouping of the locale).
LIST_SHOWN = """
const done = arguments[arguments.length - 1];
const want = arguments[0];
const shown = () => {
  const text = document.querySelector('.result-total')?.textContent ?? '';
  return text.endsWith(' results') && text.replace(/\\D/g, '') === want;
};
const after = () => requestAnimationFrame(() => setTimeout(
    () => done(performance.timeOrigin + performance.now()), 0));
if (shown()) after();
else {
  const observer = new MutationObserver(() => { if (shown()) { observer.disconnect(); after(); } });
  observer.observe(document, { subtree: true, childList: true, characterData: true });
}
"""

# Resolves once the named mark exists, or after `arguments[1]` ms without it.
MARK_SEEN = """
const done = arguments[arguments.length - 1];
const limit = performance.now() + arguments[1];
const tick = () => {
  if (performance.getEntriesByName(arguments[0], 'mark').length) done(true);
  else if (performance.now() > limit) done(false);
  else setTimeout(tick, 20);
};
tick();
"""

# Keystroke timing. The start is the key event's own timeStamp (keydown, or
# beforeinput for a character typed without a key of its own); the end is the
# frame after the first change of the list's DOM (its total or its cards).
# With `steps` set, the style and layout of the changed list are forced as soon
# as it changes, so that a keystroke parts into key -> list committed (search
# and React's render and commit), style and layout, and the frame and paint.
KEY_WATCH = """
const bench = window.__bench = { state: null };
const start = (event) => {
  const state = bench.state;
  if (state && state.key === undefined) { state.key = event.timeStamp; state.keyNow = performance.now(); }
};
addEventListener('keydown', start, true);
addEventListener('beforeinput', start, true);
// The whole page of cards: as many as the total reads, 250 at most.
const whole = () => {
  const total = Number((document.querySelector('.result-total')?.textContent ?? '').replace(/\D/g, ''));
  return document.querySelectorAll('.result-list .result-card').length >= Math.min(250, total);
};
new MutationObserver(() => {
  const state = bench.state;
  if (!state || state.key === undefined) return;
  if (state.changed === undefined) {
    state.changed = performance.now();
    if (state.steps) {
      void document.querySelector('.result-list').getBoundingClientRect();
      state.laidOut = performance.now();
    }
    requestAnimationFrame(() => setTimeout(() => { state.painted = performance.now(); }, 0));
  }
  if (state.whole === undefined && whole()) {
    state.whole = performance.now();
    requestAnimationFrame(() => setTimeout(() => { state.wholePainted = performance.now(); }, 0));
  }
}).observe(document.querySelector('.results-pane'), { subtree: true, childList: true, characterData: true });
"""

# Resolves once the list has not changed for `arguments[0]` ms.
SETTLED = """
const done = arguments[arguments.length - 1];
const quiet = arguments[0];
let last = performance.now();
const observer = new MutationObserver(() => { last = performance.now(); });
observer.observe(document.querySelector('.results-pane'), { subtree: true, childList: true, characterData: true });
const tick = () => {
  if (performance.now() - last >= quiet) { observer.disconnect(); done(true); } else setTimeout(tick, 20);
};
tick();
"""

# Resolves with the keystroke's state once its moment `arguments[1]` has been
# recorded ("painted" unless named: the list's first frame; "wholePainted": the
# frame after its whole page of cards), or after `arguments[0]` ms without it.
KEY_RESULT = """
const done = arguments[arguments.length - 1];
const limit = performance.now() + arguments[0];
const moment = typeof arguments[1] === 'string' ? arguments[1] : 'painted';
const tick = () => {
  const state = window.__bench.state;
  if (state[moment] !== undefined || performance.now() > limit) done(state); else setTimeout(tick, 5);
};
tick();
"""

# `arguments[0]` searches through the page's own input handler, one after
# another, each waiting for the list to change (or 3 s) and the next frame.
SEARCH_MANY = """
const done = arguments[arguments.length - 1];
const queries = arguments[0];
const box = document.querySelector(arguments[1]);
const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
const pane = document.querySelector('.results-pane');
const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
const changed = () => new Promise((resolve) => {
  const observer = new MutationObserver(() => { observer.disconnect(); clearTimeout(timer); resolve(); });
  const timer = setTimeout(() => { observer.disconnect(); resolve(); }, 3000);
  observer.observe(pane, { subtree: true, childList: true, characterData: true });
});
(async () => {
  for (const query of queries) {
    const change = changed();
    setValue.call(box, query);
    box.dispatchEvent(new Event('input', { bubbles: true }));
    await change;
    await frame();
  }
  done(queries.length);
})();
"""


# The paint floor. The next key press on the page is kept from the page (no
# character, no search) and instead replaces the result list with `arguments[0]`
# plain-DOM cards of the same shape (copies of the list's own cards, each
# showing another card's texts, the first one selected), or with as many as
# the list shows when 0. Timed like a keystroke: from the key event's
# timeStamp to the frame after the change. The real list comes back after.
FLOOR_ARM = """
const [wanted, steps] = arguments;
const list = document.querySelector('.result-list');
const real = [...list.querySelectorAll('.result-card')];
const box = list.getBoundingClientRect();
const shows = real.filter((c) => {
  const r = c.getBoundingClientRect();
  return r.bottom > box.top && r.top < box.bottom;
}).length;
const count = wanted || shows;
const state = window.__floor = { count, shows, steps };
if (window.__bench) window.__bench.state = null;
const onKey = (event) => {
  removeEventListener('keydown', onKey, true);
  event.preventDefault();
  event.stopImmediatePropagation();
  state.key = event.timeStamp;
  state.keyNow = performance.now();
  const fresh = list.cloneNode(false);
  for (let i = 0; i < count; i++) {
    const card = real[(i + 1) % real.length].cloneNode(true);
    card.className = i === 0 ? 'result-card selected' : 'result-card';
    fresh.append(card);
  }
  list.replaceWith(fresh);
  state.changed = performance.now();
  if (state.steps) {
    void fresh.getBoundingClientRect();
    state.laidOut = performance.now();
  }
  requestAnimationFrame(() => setTimeout(() => {
    state.painted = performance.now();
    fresh.replaceWith(list);
  }, 0));
};
addEventListener('keydown', onKey, true);
return { count, shows };
"""

FLOOR_RESULT = """
const done = arguments[arguments.length - 1];
const limit = performance.now() + arguments[0];
const tick = () => {
  const state = window.__floor;
  if (state.painted !== undefined || performance.now() > limit) done(state); else setTimeout(tick, 5);
};
tick();
"""

# A burst: when each key event was handled, and the frame after the list first
# shows the whole word's list (its total and first headword, `arguments[0]`
# and `arguments[1]`) once the last of `arguments[2]` keys has come.
BURST_WATCH = """
const [total, first, keys] = arguments;
const state = window.__burst = { keysNow: [] };
if (window.__bench) window.__bench.state = null;
const onKey = () => state.keysNow.push(performance.now());
addEventListener('keydown', onKey, true);
const shown = () => state.keysNow.length >= keys &&
  document.querySelector('.result-total')?.textContent === total &&
  (document.querySelector('.result-card .result-word')?.textContent ?? '') === first;
const pane = document.querySelector('.results-pane');
const observer = new MutationObserver(() => {
  if (state.changed !== undefined || !shown()) return;
  state.changed = performance.now();
  observer.disconnect();
  removeEventListener('keydown', onKey, true);
  requestAnimationFrame(() => setTimeout(() => { state.painted = performance.now(); }, 0));
});
observer.observe(pane, { subtree: true, childList: true, characterData: true });
"""

BURST_RESULT = """
const done = arguments[arguments.length - 1];
const limit = performance.now() + arguments[0];
const tick = () => {
  const state = window.__burst;
  if (state.painted !== undefined || performance.now() > limit) {
    state.box = document.querySelector(arguments[1]).value;
    done(state);
  } else setTimeout(tick, 5);
};
tick();
"""

# A page more. Beside the page's work, a chain of 0 ms timeouts (a gap
# between two is a task that held the page, plus the timer's own few ms) and
# an animation-frame loop (a gap is a frame lost). The page more's moment is
# the first scroll event that comes within the load-more margin of the list's
# end (or, without one, the first commit of a larger visible count); it is
# whole once the list holds as many cards as the line under them counts
# (`whole`, and `wholePainted` the frame after; the last such moment counts,
# for a second page that follows the first).
PAGE_MORE_WATCH = """
const list = document.querySelector('.result-list');
const cards = list.getElementsByClassName('result-card');
const counted = () => {
  const m = (document.querySelector('.result-limit')?.textContent ?? '').match(/^Showing (.+?) of /);
  return m ? Number(m[1].replace(/\\D/g, '')) : null;
};
const state = window.__more = { ticks: [], frames: [], first: counted(), stop: false, changed: performance.now() };
const tick = () => { state.ticks.push(performance.now()); if (!state.stop) setTimeout(tick, 0); };
const frame = () => { state.frames.push(performance.now()); if (!state.stop) requestAnimationFrame(frame); };
tick();
requestAnimationFrame(frame);
list.addEventListener('scroll', () => {
  if (state.trigger === undefined && list.scrollHeight - list.scrollTop - list.clientHeight < 360)
    state.trigger = performance.now();
}, { passive: true });
new MutationObserver(() => {
  const now = performance.now();
  state.changed = now;
  const shown = counted();
  if (shown === null || state.first === null || shown <= state.first) return;
  if (state.trigger === undefined) state.trigger = now;
  if (cards.length === shown && state.wholeCount !== shown) {
    state.wholeCount = shown;
    state.whole = now;
    requestAnimationFrame(() => setTimeout(() => { state.wholePainted = performance.now(); }, 0));
  }
}).observe(document.querySelector('.results-pane'), { subtree: true, childList: true, characterData: true });
return state.first;
"""

# Resolves, once the grown page is whole and nothing has changed for
# `arguments[0]` ms (or after `arguments[1]` ms), with the page more's figures.
PAGE_MORE_RESULT = """
const [quiet, limit, done] = [arguments[0], performance.now() + arguments[1], arguments[arguments.length - 1]];
const longest = (times, from, to) => {
  let most = 0;
  for (let i = 1; i < times.length; i++)
    if (times[i] > from && times[i - 1] < to) most = Math.max(most, times[i] - times[i - 1]);
  return most;
};
const check = () => {
  const state = window.__more;
  const now = performance.now();
  const settled = state.wholePainted !== undefined && now - state.changed >= quiet;
  if (!settled && now < limit) { setTimeout(check, 20); return; }
  state.stop = true;
  const list = document.querySelector('.result-list');
  const from = state.trigger, to = state.wholePainted ?? now;
  done({ whole: settled, added: (state.wholeCount ?? state.first) - state.first,
         task: from === undefined ? null : longest(state.ticks, from, to),
         frame: from === undefined ? null : longest(state.frames, from, to),
         toWhole: from === undefined || state.wholePainted === undefined ? null : state.wholePainted - from,
         top: list.scrollTop, cards: list.getElementsByClassName('result-card').length });
};
check();
"""

LIST_NOW = """
return [document.querySelector('.result-total')?.textContent ?? '',
        document.querySelector('.result-card .result-word')?.textContent ?? ''];
"""


def is_myanmar(text):
    return any("\u1000" <= ch <= "\u109f" for ch in text)


def candidate_words():
    """Words of the data to build queries from: Latin headwords and Myanmar
    script values, each at least six characters long, spread over the file."""
    with open(os.path.join(DATA_DIR, "cenglishtoostrel.json"), encoding="utf-8") as f:
        english = json.load(f)
    with open(os.path.join(DATA_DIR, "englishtopwo.json"), encoding="utf-8") as f:
        pwo = json.load(f)
    latin = [r["word"] for r in english
             if isinstance(r.get("word"), str) and r["word"].isascii() and r["word"].isalpha()
             and len(r["word"]) >= 6]
    myanmar = [r["myanmar"].strip() for r in pwo
               if isinstance(r.get("myanmar"), str) and is_myanmar(r["myanmar"])
               and " " not in r["myanmar"].strip() and len(r["myanmar"].strip()) >= 6]
    step_l, step_m = max(1, len(latin) // 97), max(1, len(myanmar) // 89)
    return {"Latin": latin[::step_l], "Myanmar": myanmar[::step_m]}


def record_count():
    total = 0
    for name in FILES:
        with open(os.path.join(DATA_DIR, name), encoding="utf-8") as f:
            total += len(json.load(f))
    return total


class Trace:
    """The host's request trace, one file for the whole run; each start reads
    the lines written since it began."""

    def __init__(self):
        handle, self.path = tempfile.mkstemp(prefix="ostrel-trace-", suffix=".tsv")
        os.close(handle)
        self.offset = 0

    def mark(self):
        self.offset = os.path.getsize(self.path)

    def since_mark(self):
        """{file name: its request's times}, and under "count" how many
        requests of each name reached the host (the last one's times kept)."""
        found, count = {}, {}
        with open(self.path, encoding="utf-8", errors="replace") as f:
            f.seek(self.offset)
            for line in f.read().splitlines():
                fields = line.split("\t")
                if len(fields) < 5:
                    continue
                try:
                    times = [float(v) for v in fields[1:5]]
                except ValueError:
                    continue
                name = os.path.basename(fields[0])
                count[name] = count.get(name, 0) + 1
                found[name] = dict(zip(("received", "looked_up", "first_bytes", "last_bytes"), times))
        found["count"] = count
        return found


def page_marks(session):
    """Marks as epoch ms; measures summed by name under "work" (ms)."""
    got = session.script(MARKS)
    marks = {name: got["origin"] + at for name, at in got["marks"]}
    work = {}
    for name, duration in got.get("measures", []):
        work[name] = work.get(name, 0.0) + duration
    marks["work"] = work
    # When the document was parsed (navigation-relative, ms). The web view
    # keeps no resource timing for the application origin's scheme, so when
    # the script files came in cannot be read this way.
    marks["nav"] = {"parsed": got.get("parsed")}
    return marks


def diff(later, earlier):
    return None if later is None or earlier is None else later - earlier


def request_figures(marks, trace, started):
    """Per data file: when things happened (ms from process start) and how
    long each step took (ms)."""
    out = {}
    for name in FILES:
        m = {k: marks.get(f"ostrel:{k}:{name}") for k in
             ("fetch", "response", "body", "parsed", "normalised")}
        t = trace.get(name, {})
        out[name] = {
            "answered": diff(m["response"], started),
            "read": diff(m["body"], started),
            "wait": diff(m["response"], m["fetch"]),
            "transfer": diff(m["body"], m["response"]),
            "parse": diff(m["parsed"], m["body"]),
            "normalise": diff(m["normalised"], m["parsed"]),
            # The build timed around itself, without the turns it yields; n/a
            # for a page that does not measure it.
            "build": marks["work"].get(f"ostrel:build:{name}"),
            "queue": diff(t.get("received"), m["fetch"]),
            "lookup": diff(t.get("looked_up"), t.get("received")),
            "decode": diff(t.get("first_bytes"), t.get("looked_up")),
            "host_stream": diff(t.get("last_bytes"), t.get("first_bytes")),
            "webkit_first": diff(m["response"], t.get("first_bytes")),
            "webkit_last": diff(m["body"], t.get("last_bytes")),
        }
    return out


def load_figures(session, marks, trace):
    s = session.started
    received = [trace[f]["received"] for f in FILES if f in trace]
    return {
        # When the last of the nine requests reached the host, however the
        # page started them (the host's trace; navigation-relative).
        "requests_received": diff(max(received), session.origin) if len(received) == len(FILES)
        else None,
        "data_requests": sum(trace.get("count", {}).get(f, 0) for f in FILES),
        "navigation": diff(session.origin, s),
        "requests_sent": diff(max((marks[f"ostrel:fetch:{f}"] for f in FILES
                                   if f"ostrel:fetch:{f}" in marks), default=None), s),
        "entries_ready": diff(marks.get("ostrel:entries-ready"), s),
        "prepare_start": diff(marks.get("ostrel:search-prepare-start"), s),
        "prepared": diff(marks.get("ostrel:search-prepared"), s),
        "committed": diff(marks.get("ostrel:results-committed"), s),
        "painted": diff(marks.get("ostrel:results-painted"), s),
        "own_load_painted": diff(marks.get("ostrel:results-painted"), session.origin),
        "own_load_ready": diff(marks.get("ostrel:entries-ready"), session.origin),
        "preparation": diff(marks.get("ostrel:search-prepared"),
                            marks.get("ostrel:search-prepare-start")),
        "commit_to_paint": diff(marks.get("ostrel:results-painted"),
                                marks.get("ostrel:results-committed")),
        "requests": request_figures(marks, trace, s),
        "document_parsed": marks["nav"]["parsed"],
    }


def measure_bare(bench):
    session = bench.session(FLOOR)
    try:
        paint = watch(session, PAINT)
        watch(session, FLOOR_LOADED)
        time.sleep(0.5)
        return {"paint": paint - session.started, "memory": memory(session.pid)}
    finally:
        bench.end(session)


def measure_fetch_floor(bench, trace):
    trace.mark()
    session = bench.session(FETCH_FLOOR)
    try:
        paint = watch(session, PAINT)
        loaded = watch(session, FLOOR_LOADED)
        session.origin = session.script("return performance.timeOrigin;")
        time.sleep(0.5)
        figures = load_figures(session, page_marks(session), trace.since_mark())
        figures.update(paint=paint - session.started, loaded=loaded - session.started,
                       own_load=loaded - session.origin, memory=memory(session.pid))
        return figures
    finally:
        bench.end(session)


def search_box(session):
    found = session.call("POST", "/element", {"using": "css selector", "value": SEARCH_BOX})
    return next(iter(found.values()))


def type_text(session, element, text):
    session.call("POST", f"/element/{element}/value", {"text": text})


def clear_and_type(session, element, text):
    session.script("document.querySelector('.clear-search')?.click();")
    session.async_script(SETTLED, 150)
    if text:
        type_text(session, element, text)
    session.async_script(SETTLED, 300)


def key_state(session, element, query, steps=False):
    chars = list(query)
    clear_and_type(session, element, "".join(chars[:-1]))
    session.script("window.__bench.state = { steps: arguments[0] };", steps)
    type_text(session, element, chars[-1])
    state = session.async_script(KEY_RESULT, 10000)
    if state.get("painted") is None or state.get("key") is None:
        return None
    state["key"] = page_time(state["key"], state["keyNow"])
    return state


def keystroke(session, element, query, wholes=None):
    """ms from the last key's event to the frame after the list changed, or
    None when the list did not change within 10 s. With `wholes`, appends the
    ms from that frame to the frame after the whole page of cards (250 or all
    of the results) was in the list, or None when it was not within 15 s."""
    state = key_state(session, element, query)
    if state is None:
        return None
    if wholes is not None:
        later = session.async_script(KEY_RESULT, 15000, "wholePainted")
        whole = later.get("wholePainted")
        wholes.append(None if whole is None else max(0.0, whole - state["painted"]))
    return state["painted"] - state["key"]


def parts(state):
    """A keystroke or floor timed with steps: (to the list's change, style and
    layout, frame and paint), ms."""
    if state is None or state.get("laidOut") is None:
        return None
    return (state["changed"] - state["key"], state["laidOut"] - state["changed"],
            state["painted"] - state["laidOut"])


def keystroke_steps(session, element, query):
    return parts(key_state(session, element, query, steps=True))


def page_time(stamp, now):
    """An event's timeStamp on the page's clock (some engines stamp events
    with the epoch instead)."""
    return now if abs(stamp - now) > 60000 else stamp


# The plain-DOM card counts of the paint floor besides what the window shows.
FLOOR_COUNTS = (1, 10, 30, 250)


def floor_state(session, element, count, steps=False):
    armed = session.script(FLOOR_ARM, count, steps)
    type_text(session, element, "x")
    state = session.async_script(FLOOR_RESULT, 10000)
    session.async_script(SETTLED, 150)
    if state.get("painted") is None or state.get("key") is None:
        return None, armed["count"]
    state["key"] = page_time(state["key"], state["keyNow"])
    return state, armed["count"]


def paint_floor(session, element, count):
    """ms from a key event to the frame after `count` plain cards (0: as many
    as the list shows) replaced the list, and the number of cards drawn."""
    state, drawn = floor_state(session, element, count)
    return (None if state is None else state["painted"] - state["key"]), drawn


def measure_floor(session, element, repeats):
    """The paint floor over the browse list of all entries."""
    clear_and_type(session, element, "")
    found = {}
    for count in (0,) + FLOOR_COUNTS:
        times = []
        for _ in range(repeats):
            elapsed, drawn = paint_floor(session, element, count)
            times.append(elapsed)
        found["shown" if count == 0 else count] = times
        if count == 0:
            found["shown_count"] = drawn
    found["steps"] = [parts(floor_state(session, element, 0, steps=True)[0]) for _ in range(repeats)]
    return found


def press_keys(bench, session, element, text, interval_ms):
    """Types `text` into `element` one key every `interval_ms`, as a keyboard
    does: X key events into the focused window (the driver's own key actions
    wait for each key to be handled, which would set the pace itself).
    Returns the page-clock moments at which the keys were sent."""
    session.call("POST", f"/element/{element}/click", {})
    window = bench.display.windows(pid=session.pid)[0]
    bench.display.run("xdotool", "windowfocus", "--sync", str(window), check=False)
    origin = session.script("return performance.timeOrigin;")
    keyboard = Keyboard(bench.display.name)
    try:
        return [at - origin for at in keyboard.type(text, interval_ms)]
    finally:
        keyboard.close()


def burst_words(session, element, words):
    """Six-letter Latin words whose list differs from their five-letter
    prefix's, with that list (total text, first headword)."""
    found = []
    for word in words["Latin"]:
        word = word[:6]
        clear_and_type(session, element, word[:5])
        before = session.script(LIST_NOW)
        clear_and_type(session, element, word)
        after = session.script(LIST_NOW)
        if after != before and after[0].endswith(" results"):
            found.append((word, after))
        if len(found) == 2:
            break
    return found


BURST_INTERVALS = (30, 100)


def burst(bench, session, element, word, expected, interval_ms):
    """ms from the last key of `word` typed at `interval_ms` (the moment it
    was sent to the display) to the frame after its list, the mean time
    between the key events as the page handled them, and whether the box
    holds the whole word."""
    clear_and_type(session, element, "")
    session.script(BURST_WATCH, expected[0], expected[1], len(word))
    sent = press_keys(bench, session, element, word, interval_ms)
    state = session.async_script(BURST_RESULT, 10000, SEARCH_BOX)
    keys = state["keysNow"]
    spacing = (keys[-1] - keys[0]) / (len(keys) - 1) if len(keys) > 1 else None
    after = None if state.get("painted") is None else state["painted"] - sent[-1]
    return {"after": after, "spacing": spacing, "whole": state.get("box") == word, "box": state.get("box")}


def measure_bursts(bench, session, element, chosen, repeats):
    return {(word, interval): [burst(bench, session, element, word, expected, interval)
                               for _ in range(repeats)]
            for word, expected in chosen for interval in BURST_INTERVALS}


def measure_during_preparation(bench, total, query):
    """A start of its own: one key typed as soon as the full list is shown,
    while the search preparation still runs; ms to the frame after the list
    changed, and whether the preparation was still running at the key."""
    session = bench.session(PROGRAM)
    try:
        watch(session, PAINT)
        session.async_script(LIST_SHOWN, str(total))
        session.script(KEY_WATCH)
        element = search_box(session)
        session.script("window.__bench.state = {};")
        type_text(session, element, query)
        state = session.async_script(KEY_RESULT, 30000)
        session.async_script(MARK_SEEN, "ostrel:search-prepared", 30000)
        prepared = session.script(
            "return performance.getEntriesByName('ostrel:search-prepared', 'mark')[0]?.startTime ?? null;")
        if state.get("key") is None:
            return {"key": None, "running": None}
        key = page_time(state["key"], state["keyNow"])
        return {"key": None if state.get("painted") is None else state["painted"] - key,
                "running": prepared is None or prepared > state["keyNow"]}
    finally:
        bench.end(session)


# A page more, on the whole list of a one-letter query, at two window sizes.
PAGE_MORE_QUERY = "a"
PAGE_MORE_SIZES = ((800, 600), (1280, 800))
WHEEL_NOTCHES = 60
WHEEL_NOTCH_MS = 16


def set_size(session, width, height):
    session.call("POST", "/window/rect", {"width": width, "height": height})
    session.async_script(
        "const [w, h, done] = arguments; const limit = performance.now() + 10000;"
        "const tick = () => (innerWidth === w && innerHeight === h) || performance.now() > limit"
        " ? done(true) : setTimeout(tick, 20); tick();", width, height)
    time.sleep(0.3)


def page_more(bench, session, element, act):
    """One page more on the whole first page of the query's list: `act`
    ("wheel" or "end") brings it; returns its figures (PAGE_MORE_RESULT)."""
    # A new list keeps the scroll offset of the one before: from the top, so
    # that its end is not reached (and a page more brought) by itself.
    session.script("document.querySelector('.result-list').scrollTop = 0;")
    clear_and_type(session, element, "")
    clear_and_type(session, element, PAGE_MORE_QUERY)
    session.async_script(SETTLED, 600)
    window = bench.display.windows(pid=session.pid)[0]
    if act == "wheel":
        # From a little above the page's end, a steady wheel well past it.
        x, y = (int(v) for v in session.script(
            "const l = document.querySelector('.result-list');"
            "l.scrollTop = l.scrollHeight - l.clientHeight - 1500;"
            "const r = l.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];"))
    else:
        session.script("const l = document.querySelector('.result-list'); l.scrollTop = 0;"
                       "l.querySelector('.result-card').focus();")
    time.sleep(0.3)
    session.script(PAGE_MORE_WATCH)
    if act == "wheel":
        bench.display.run("xdotool", "mousemove", "--window", str(window), str(x), str(y), "click",
                          "--repeat", str(WHEEL_NOTCHES), "--delay", str(WHEEL_NOTCH_MS), "5", check=False)
    else:
        bench.display.run("xdotool", "windowfocus", "--sync", str(window), check=False)
        bench.display.run("xdotool", "key", "End", check=False)
    return session.async_script(PAGE_MORE_RESULT, 800, 20000)


def measure_page_more(bench, session, element, repeats):
    """{(act, size): [figures]} for a page more by the wheel and by End."""
    rect = session.call("GET", "/window/rect")
    found = {}
    try:
        for width, height in PAGE_MORE_SIZES:
            set_size(session, width, height)
            for act in ("wheel", "end"):
                found[(act, (width, height))] = [page_more(bench, session, element, act)
                                                 for _ in range(repeats)]
    finally:
        set_size(session, rect["width"], rect["height"])
        clear_and_type(session, element, "")
    return found


def choose_queries(session, element, words):
    """For each script and length, the first candidate whose last character
    changes the list, so that there is a change to wait for."""
    chosen = {}
    for script, candidates in words.items():
        for length in LENGTHS:
            for word in candidates:
                query = "".join(list(word)[:length])
                if keystroke(session, element, query) is not None:
                    chosen[(script, length)] = query
                    break
    return chosen


def many_queries(words):
    queries = []
    while len(queries) < SEARCHES:
        for script in words:
            word = words[script][len(queries) % len(words[script])]
            queries.append("".join(list(word)[:1 + len(queries) % 6]))
    return queries[:SEARCHES]


def measure_program(bench, trace, total, words, queries, bursts, repeats, load_only=False,
                    page_more_only=False):
    trace.mark()
    session = bench.session(PROGRAM)
    try:
        paint = watch(session, PAINT)
        shown = session.async_script(LIST_SHOWN, str(total))
        session.origin = session.script("return performance.timeOrigin;")
        session.async_script(MARK_SEEN, "ostrel:search-prepared", 30000)
        time.sleep(1.0)
        figures = load_figures(session, page_marks(session), trace.since_mark())
        figures.update(paint=paint - session.started, shown=diff(shown, session.started),
                       memory=memory(session.pid))
        if load_only:
            return figures, queries, bursts
        element = search_box(session)
        if page_more_only:
            figures["page_more"] = measure_page_more(bench, session, element, repeats)
            return figures, queries, bursts

        session.script(KEY_WATCH)
        first = key_state(session, element, words["Latin"][0][0], steps=True)
        figures["key_after_load"] = None if first is None else first["painted"] - first["key"]
        figures["steps_after_load"] = parts(first)
        # The first keystroke of each query is kept apart: it may pay for the
        # first use of a search language.
        if queries is None:
            queries = choose_queries(session, element, words)
            figures["keys_first"] = {}
        else:
            figures["keys_first"] = {k: keystroke(session, element, q) for k, q in queries.items()}
        figures["whole"] = {k: [] for k in queries}
        figures["keys"] = {k: [keystroke(session, element, q, figures["whole"][k]) for _ in range(repeats)]
                           for k, q in queries.items()}
        figures["steps"] = {k: [keystroke_steps(session, element, q) for _ in range(repeats)]
                            for k, q in queries.items()}
        figures["page_more"] = measure_page_more(bench, session, element, repeats)
        figures["floor"] = measure_floor(session, element, repeats)
        if bursts is None:
            bursts = burst_words(session, element, words)
        figures["bursts"] = measure_bursts(bench, session, element, bursts, repeats)

        session.async_script(SEARCH_MANY, many_queries(words), SEARCH_BOX)
        time.sleep(1.0)
        figures["memory_searched"] = memory(session.pid)
        # Whether what grew is garbage the engine has not collected yet, or held.
        time.sleep(5.0)
        figures["memory_searched_later"] = memory(session.pid)
        return figures, queries, bursts
    finally:
        bench.end(session)


# Printing.

def fmt(value, digits=1):
    return "n/a" if value is None else f"{value:.{digits}f}"


def ratio(value, floor):
    return "n/a" if value is None or not floor else f"{value / floor:.2f}"


def med(runs, *path):
    def pick(run):
        for key in path:
            run = run.get(key) if isinstance(run, dict) else None
        return run
    return median(pick(r) for r in runs)


def row(label, value, floor=None, width=44):
    print(f"{label:{width}}{fmt(value):>10}{fmt(floor):>10}{ratio(value, floor):>8}")


def print_start(program, fetch, bare):
    bare_paint = med(bare, "paint")
    print(f"\nfrom process start, ms{'':22}{'program':>10}{'floor':>10}{'ratio':>8}")
    print("  (floor: the bare window's first paint; for the steps of loading, the fetch floor's)")
    row("first contentful paint (bare window)", med(program, "paint"), bare_paint)
    row("first contentful paint (fetch floor)", med(program, "paint"), med(fetch, "paint"))
    row("navigation start", med(program, "navigation"), med(fetch, "navigation"))
    row("all nine requests sent (page's loading code)", med(program, "requests_sent"),
        med(fetch, "requests_sent"))
    for name in FILES:
        row(f"  {name} answered", med(program, "requests", name, "answered"),
            med(fetch, "requests", name, "answered"))
    for name in FILES:
        row(f"  {name} body read", med(program, "requests", name, "read"),
            med(fetch, "requests", name, "read"))
    row("entries ready (floor: all nine parsed)", med(program, "entries_ready"),
        med(fetch, "entries_ready"))
    row("search preparation starts", med(program, "prepare_start"))
    row("search preparation ends", med(program, "prepared"))
    row("first list committed", med(program, "committed"))
    row("first list painted (mark)", med(program, "painted"), bare_paint)
    row("total shown + next frame (page watched)", med(program, "shown"), bare_paint)
    print(f"\npage's own load, ms from navigation start{'':3}{'program':>10}{'floor':>10}{'ratio':>8}")
    row("to the first list painted / floor: all parsed", med(program, "own_load_painted"),
        med(fetch, "own_load"))
    row("to the entries ready / floor: all parsed", med(program, "own_load_ready"),
        med(fetch, "own_load"))
    row("to the last request reaching the host", med(program, "requests_received"),
        med(fetch, "requests_received"))
    row("to the document parsed", med(program, "document_parsed"), med(fetch, "document_parsed"))
    row("to the page's loading code asking", diff(med(program, "requests_sent"),
                                                  med(program, "navigation")),
        diff(med(fetch, "requests_sent"), med(fetch, "navigation")))
    counts = sorted({r["data_requests"] for r in program})
    print(f"  data-file requests that reached the host per start: {counts} (nine expected)")


REQUEST_STEPS = [
    ("queue", "queue", "page asks -> host receives"),
    ("lookup", "lookup", "host: lookup"),
    ("decode", "decode", "host: looked up -> first bytes (decode)"),
    ("stream", "host_stream", "host: first -> last bytes handed over"),
    ("wk 1st", "webkit_first", "WebKit: host's first bytes -> page's response"),
    ("wk end", "webkit_last", "WebKit: host's last bytes -> page's body"),
    ("wait", "wait", "page: request -> response"),
    ("read", "transfer", "page: response -> body read"),
    ("parse", "parse", "page: JSON.parse"),
    ("norm", "normalise", "page: parsed -> normalised (spans other files' work)"),
    ("build", "build", "page: building the entries, timed around the build itself"),
]


def print_request_table(title, cell):
    print(f"  {title:24}" + "".join(f"{short:>8}" for short, _, _ in REQUEST_STEPS))
    for name in FILES:
        print(f"  {name:24}" + "".join(f"{cell(name, key):>8}" for _, key, _ in REQUEST_STEPS))


def print_requests(program, fetch):
    print("\nper request, ms (floor: the fetch floor, the same file; host columns from the request trace)")
    for short, _, label in REQUEST_STEPS:
        print(f"  {short:8}{label}")
    print_request_table("program", lambda n, k: fmt(med(program, "requests", n, k), 0))
    print_request_table("floor", lambda n, k: fmt(med(fetch, "requests", n, k), 0))
    print_request_table("ratio", lambda n, k: ratio(med(program, "requests", n, k),
                                                    med(fetch, "requests", n, k)))
    print(f"\nmain-thread work of loading, ms{'':14}{'program':>10}{'floor':>10}{'ratio':>8}")
    for label, key in (("JSON.parse", "parse"), ("parsed -> normalised spans", "normalise"),
                       ("building entries (exact)", "build")):
        sums = [None if any(r["requests"][n][key] is None for n in FILES)
                else sum(r["requests"][n][key] for n in FILES) for r in program]
        floor = [None if any(r["requests"][n][key] is None for n in FILES)
                 else sum(r["requests"][n][key] for n in FILES) for r in fetch]
        row(f"  {label} (sum of the nine)", median(sums), median(floor))
    row("  search preparation", med(program, "preparation"))
    row("  first list committed -> painted", med(program, "commit_to_paint"))


def print_floor(program):
    """Prints the paint floor; returns its median for the cards the window shows."""
    shown = median(r["floor"]["shown_count"] for r in program)
    print(f"\npaint floor: key event -> plain-DOM cards painted, ms{'':2}{'median':>8}{'min':>8}{'max':>8}")
    print("  (the list replaced by copies of its own cards, in the program's window)")
    for count in ("shown",) + FLOOR_COUNTS:
        times = [t for r in program for t in r["floor"][count] if t is not None]
        label = (f"  as many as the window shows ({fmt(shown, 0)})" if count == "shown"
                 else f"  {count} card{'s' if count > 1 else ''}")
        print(f"{label:54}{fmt(median(times)):>8}{fmt(min(times, default=None)):>8}"
              f"{fmt(max(times, default=None)):>8}")
    return median(t for r in program for t in r["floor"]["shown"])


def print_keys(program, queries, floor):
    print(f"\nkeystroke -> list painted, ms{'':15}{'median':>10}{'min':>10}{'max':>8}"
          f"{'first':>8}{'/floor':>8}   query")
    print("  (first: the first keystroke of the query in a start, not in the median;"
          " /floor: the median against the paint floor of the cards the window shows)")
    for (script, length), query in sorted(queries.items()):
        times = [t for r in program for t in r["keys"].get((script, length), []) if t is not None]
        lo = min(times) if times else None
        hi = max(times) if times else None
        first = median(r["keys_first"].get((script, length)) for r in program)
        label = f"  {script}, {length} character{'s' if length > 1 else ''} (n={len(times)})"
        print(f"{label:44}{fmt(median(times)):>10}{fmt(lo):>10}{fmt(hi):>8}{fmt(first):>8}"
              f"{ratio(median(times), floor):>8}   {query!r}")
    after_load = [r["key_after_load"] for r in program]
    during = [r["during_preparation"]["key"] for r in program]
    running = sum(1 for r in program if r["during_preparation"]["running"])
    for label, times in ((f"  first keystroke after loading (n={len(after_load)})", after_load),
                         (f"  while the search preparation runs (n={len(during)}, {running} in it)", during)):
        values = [t for t in times if t is not None]
        print(f"{label:44}{fmt(median(values)):>10}{fmt(min(values, default=None)):>10}"
              f"{fmt(max(values, default=None)):>8}{'':>8}{ratio(median(values), floor):>8}")


def print_whole(program, queries):
    print(f"\nkeystroke -> the whole page of cards painted, ms after the list's first paint"
          f"{'median':>8}{'min':>8}{'max':>8}   query")
    every = []
    for (script, length), query in sorted(queries.items()):
        times = [t for r in program for t in r["whole"].get((script, length), []) if t is not None]
        missing = sum(1 for r in program for t in r["whole"].get((script, length), []) if t is None)
        every += times
        label = f"  {script}, {length} character{'s' if length > 1 else ''} (n={len(times)}" + \
            (f", {missing} not whole in 15 s)" if missing else ")")
        print(f"{label:78}{fmt(median(times)):>8}{fmt(min(times, default=None)):>8}"
              f"{fmt(max(times, default=None)):>8}   {query!r}")
    print(f"{'  every keystroke (n=' + str(len(every)) + ')':78}{fmt(median(every)):>8}"
          f"{fmt(min(every, default=None)):>8}{fmt(max(every, default=None)):>8}")
    print("  (0: the list came whole in its first frame; a list shorter than the window comes whole)")


def print_steps(program, queries):
    print(f"\nsteps of a keystroke, ms (medians; the list's style and layout forced at its change)")
    print(f"  {'':42}{'to list':>9}{'style+':>9}{'frame+':>9}")
    print(f"  {'':42}{'change':>9}{'layout':>9}{'paint':>9}")

    def line(label, runs):
        runs = [p for p in runs if p is not None]
        cells = "".join(f"{fmt(median(p[i] for p in runs)):>9}" for i in range(3))
        print(f"  {label:42}{cells}")

    line("paint floor, the cards the window shows", [p for r in program for p in r["floor"]["steps"]])
    line("first keystroke after loading", [r["steps_after_load"] for r in program])
    for (script, length), query in sorted(queries.items()):
        line(f"{script}, {length} char. {query!r}", [p for r in program for p in r["steps"].get((script, length), [])])
    print("  (to list change: the search, React's render and commit; for the floor, making the cards)")


def print_page_more(program):
    print(f"\na page more on the whole list of {PAGE_MORE_QUERY!r}, ms"
          f" (the wheel: {WHEEL_NOTCHES} notches {WHEEL_NOTCH_MS} ms apart from 1,500 px above"
          f" the page's end; End: on the focused first card)")
    print(f"  {'':30}{'cards':>12}{'longest task':>22}{'longest frame gap':>22}{'to the whole page':>22}")
    print(f"  {'':30}{'added':>12}" + f"{'median':>8}{'max':>7}{'n':>7}" * 3)
    for (act, (width, height)) in sorted({k for r in program for k in r["page_more"]}):
        got = [m for r in program for m in r["page_more"][(act, (width, height))]]
        label = f"{'wheel' if act == 'wheel' else 'End'}, {width}x{height} (n={len(got)})"
        added = sorted({m["added"] for m in got})
        cells = ""
        for key in ("task", "frame", "toWhole"):
            values = [m[key] for m in got if m[key] is not None]
            cells += f"{fmt(median(values)):>8}{fmt(max(values, default=None)):>7}{len(values):>7}"
        print(f"  {label:30}{'/'.join(str(a) for a in added):>12}{cells}")
    print("  (longest task: the longest gap of a chain of 0 ms timeouts from the page more's scroll"
          " to the frame after its whole page, the timer's own ~4 ms included; to the whole page:"
          " from that scroll to that frame)")


def print_bursts(program, bursts, floor):
    print(f"\nburst: six keys -> the word's list painted, ms after the last key"
          f"{'median':>8}{'max':>8}{'/floor':>8}{'spacing':>9}  box whole")
    for word, _ in bursts or []:
        for interval in BURST_INTERVALS:
            got = [b for r in program for b in r["bursts"].get((word, interval), [])]
            after = [b["after"] for b in got if b["after"] is not None]
            whole = sum(1 for b in got if b["whole"])
            label = f"  {word!r} at {interval} ms per key (n={len(got)})"
            print(f"{label:66}{fmt(median(after)):>8}{fmt(max(after, default=None)):>8}"
                  f"{ratio(median(after), floor):>8}{fmt(median(b['spacing'] for b in got)):>9}"
                  f"  {whole} of {len(got)}")


def print_memory(program, fetch, bare):
    columns = [("program, loaded", program, "memory"),
               ("program, 200 searches", program, "memory_searched"),
               ("5 s after the searches", program, "memory_searched_later"),
               ("fetch floor", fetch, "memory"), ("bare window", bare, "memory")]
    names = []
    for _, runs, key in columns:
        for r in runs:
            names += [n for n in r[key] if n not in names]
    print("\nmemory, MiB (RSS / PSS, medians)")
    print(f"{'':26}" + "".join(f"{label:>24}" for label, _, _ in columns))

    def cell(runs, key, name):
        rss = median(r[key][name][0] for r in runs if name in r[key])
        pss = median(r[key][name][1] for r in runs if name in r[key])
        return f"{fmt(rss) + ' / ' + fmt(pss):>24}"

    for name in names:
        print(f"  {name[:24]:24}" + "".join(cell(runs, key, name) for _, runs, key in columns))
    totals, line = [], f"  {'all processes':24}"
    for _, runs, key in columns:
        rss = median(sum(v[0] for v in r[key].values()) for r in runs)
        pss = median(sum(v[1] for v in r[key].values()) for r in runs)
        totals.append(pss)
        line += f"{fmt(rss) + ' / ' + fmt(pss):>24}"
    print(line)
    print(f"  PSS of all processes, program loaded / bare window: {ratio(totals[0], totals[4])};"
          f" after 200 searches / bare window: {ratio(totals[1], totals[4])};"
          f" growth over the searches: {fmt(diff(totals[1], totals[0]))} MiB,"
          f" 5 s later: {fmt(diff(totals[2], totals[0]))} MiB")


def main():
    lifetime.own()
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--repeats", type=int, default=3, help="keystrokes per query and run")
    parser.add_argument("--load-only", action="store_true", help="loading figures alone")
    parser.add_argument("--page-more-only", action="store_true", help="a page more's figures alone")
    parser.add_argument("--busy", type=int, default=0, metavar="N",
                        help="N processes that keep a core busy each, for the whole run")
    args = parser.parse_args()
    busy = lifetime.busy(args.busy)
    try:
        run_all(args)
    finally:
        for process in busy:
            process.kill()
            process.wait()


def run_all(args):
    total = record_count()
    words = candidate_words()
    trace = Trace()
    print(f"load average at the start: {load_average()}; {args.busy} busy processes beside it;"
          f" {os.cpu_count()} cores")
    bench = Bench(OSTREL_REQUEST_TRACE=trace.path)
    program, fetch, bare = [], [], []
    queries = bursts = None
    try:
        for run in range(args.runs):
            if not args.page_more_only:
                bare.append(measure_bare(bench))
                fetch.append(measure_fetch_floor(bench, trace))
            figures, queries, bursts = measure_program(bench, trace, total, words, queries, bursts,
                                                       args.repeats, args.load_only,
                                                       args.page_more_only)
            if not args.load_only and not args.page_more_only:
                figures["during_preparation"] = measure_during_preparation(bench, total,
                                                                           words["Latin"][0][0])
            program.append(figures)
            print(f"run {run + 1} of {args.runs} done, load average {load_average()}",
                  file=sys.stderr)
    finally:
        bench.close()
        os.unlink(trace.path)

    print(f"runs: {args.runs} of each program, medians; process start from /proc (10 ms ticks);"
          f" {total} records; load average at the end: {load_average()}")
    if args.page_more_only:
        print_page_more(program)
        return
    if not any(r["requests"][FILES[0]]["lookup"] is not None for r in program):
        print("host request trace: none written (n/a)")
    print_start(program, fetch, bare)
    print_requests(program, fetch)
    if args.load_only:
        return
    floor = print_floor(program)
    print_keys(program, queries, floor)
    print_whole(program, queries)
    print_steps(program, queries)
    print_page_more(program)
    print_bursts(program, bursts, floor)
    print_memory(program, fetch, bare)


if __name__ == "__main__":
    main()
