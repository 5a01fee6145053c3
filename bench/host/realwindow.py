"""What the real-window benchmarks share: the programs they start, a private
display with WebKitWebDriver on it, and what /proc says about the processes.

Times are wall-clock epoch milliseconds throughout, so that the page's clock
(performance.timeOrigin + a mark), the host's request trace and a process's
start from /proc can be set against each other.
"""

import ctypes
import ctypes.util
import os
import statistics
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "host"))
import webdriver  # noqa: E402
from xdisplay import Display  # noqa: E402

BUILD = os.path.abspath(os.environ.get("OSTREL_BUILD_DIR", os.path.join(ROOT, "build")))
PROGRAM = os.path.join(BUILD, "tests", "cpp", "host", "ostrel-dictionary-automation")
FLOOR = os.path.join(BUILD, "bench", "cpp", "host", "host_floor")
FETCH_FLOOR = os.path.join(BUILD, "bench", "cpp", "host", "host_fetch_floor")

TICKS = os.sysconf("SC_CLK_TCK")


def boot_time():
    with open("/proc/stat") as stat:
        for line in stat:
            if line.startswith("btime"):
                return int(line.split()[1])
    raise RuntimeError("no btime")


def children(pid):
    found = []
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/children") as f:
            found += [int(c) for c in f.read().split()]
    return found


def descendants(pid):
    """`pid` and every process below it (the web view's helpers are the
    browser's children, or its sandbox's)."""
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        try:
            todo += children(current)
        except OSError:
            pass
    return found


def started_ms(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (boot_time() + int(fields[19]) / TICKS) * 1000.0


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def process_name(pid):
    try:
        return os.path.basename(os.readlink(f"/proc/{pid}/exe"))
    except OSError:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()


def memory(pid):
    """{process name: (RSS MiB, PSS MiB)} of `pid` ("host") and its
    descendants; a name met twice is summed."""
    found = {}
    for child in descendants(pid):
        try:
            name = "host" if child == pid else process_name(child)
            with open(f"/proc/{child}/smaps_rollup") as f:
                fields = {line.split(":")[0]: int(line.split()[1]) for line in f
                          if line.split(":")[0] in ("Rss", "Pss")}
        except OSError:
            continue  # ended meanwhile
        rss, pss = found.get(name, (0.0, 0.0))
        found[name] = (rss + fields.get("Rss", 0) / 1024.0, pss + fields.get("Pss", 0) / 1024.0)
    return found


def browser_pid(driver, binary):
    for child in children(driver.process.pid):
        try:
            if os.readlink(f"/proc/{child}/exe") == os.path.realpath(binary):
                return child
        except OSError:
            pass
    raise RuntimeError("browser process not found")


PAINT = """
const p = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
return p ? performance.timeOrigin + p.startTime : null;
"""

FLOOR_LOADED = """
return window.loadedAt || null;
"""


def watch(session, condition, timeout_ms=120000):
    """The page's own clock at the first moment `condition` holds, polled
    every 2 ms inside the page so WebDriver's round trips add nothing."""
    return session.async_script(
        "const done = arguments[arguments.length - 1];"
        "const check = () => (() => {" + condition + "})();"
        "const limit = performance.now() + " + str(timeout_ms) + ";"
        "const tick = () => { const t = check(); if (t) done(t);"
        " else if (performance.now() > limit) done(null); else setTimeout(tick, 2); };"
        "tick();")


class Bench:
    """A private display, a profile of its own and WebKitWebDriver on it; the
    programs it starts get `extra_env` as well."""

    def __init__(self, **extra_env):
        self.display = Display()
        home = tempfile.mkdtemp(prefix="ostrel-bench-")
        env = self.display.env(XDG_DATA_HOME=os.path.join(home, "data"),
                               XDG_CACHE_HOME=os.path.join(home, "cache"), **extra_env)
        self.driver = webdriver.Driver(env)

    def session(self, binary):
        """A session on a fresh start of `binary`, with its process id and
        start time; closed by `end`."""
        session = webdriver.Session(self.driver, binary)
        # Loading the full data takes seconds; async scripts wait for it.
        session.call("POST", "/timeouts", {"script": 300000})
        session.pid = browser_pid(self.driver, binary)
        session.started = started_ms(session.pid)
        return session

    @staticmethod
    def end(session):
        session.close_window()
        session.end()
        time.sleep(0.2)

    def close(self):
        self.driver.close()
        self.display.close()


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


class Keyboard:
    """Key presses sent to the X display's focused window through the XTEST
    extension, as a keyboard makes them; each press returns the epoch ms at
    which it was handed to the server."""

    def __init__(self, display_name):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.handle = self.x11.XOpenDisplay(display_name.encode())
        if not self.handle:
            raise RuntimeError("cannot open the display")

    def type(self, letters, interval_ms):
        """Presses and releases each lower-case letter, one every
        `interval_ms`; returns the moments of the presses."""
        pressed = []
        next_at = time.monotonic()
        for letter in letters:
            code = self.x11.XKeysymToKeycode(self.handle, self.x11.XStringToKeysym(letter.encode()))
            delay = next_at - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            pressed.append(time.time() * 1000.0)
            self.xtst.XTestFakeKeyEvent(self.handle, code, 1, 0)
            self.x11.XFlush(self.handle)
            time.sleep(0.005)
            self.xtst.XTestFakeKeyEvent(self.handle, code, 0, 0)
            self.x11.XFlush(self.handle)
            next_at += interval_ms / 1000.0
        return pressed

    def close(self):
        self.x11.XCloseDisplay(self.handle)
