"""What a benchmark starts ends with it, however the benchmark ends.

`own()` is the first call of a benchmark's main. From then on:

- SIGTERM and SIGHUP end the benchmark as Ctrl+C does, by an exception
  (SystemExit with 128 + the signal's number), so that every `finally` runs:
  the WebDriver sessions end, the driver and Xvfb close.
- The benchmark is a child subreaper: a process orphaned below it (the
  program that WebKitWebDriver started, once the driver is gone; the
  program's web processes) is handed to it instead of to init, and so can
  still be found.
- At exit, after those `finally` blocks, whatever still runs below it gets
  SIGTERM, and SIGKILL after a short grace. That also covers a signal that
  came before a `try` was entered, or in the middle of a `finally`.

None of that can run after a SIGKILL of the benchmark, which is why the
processes of `busy(n)` end by themselves once their parent is gone.
"""

import atexit
import ctypes
import os
import signal
import subprocess
import sys
import time

PR_SET_CHILD_SUBREAPER = 36
GRACE_S = 3.0

_owned = False


def own(grace_s=GRACE_S):
    global _owned
    if _owned:
        return
    _owned = True
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, _end_by_signal)
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")
    atexit.register(end_below, grace_s)


def _end_by_signal(number, _frame):
    raise SystemExit(128 + number)


# The loop asks for its parent every million turns (some tens of ms): when
# the parent has changed, the benchmark that started it is gone, however it
# ended. The parent is given, not read at the start, so that a benchmark
# gone before the loop begins is noticed as well. Ctrl+C ends it quietly.
_SPIN = """
import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
parent = int(sys.argv[1])
while os.getppid() == parent:
    for _ in range(1000000):
        pass
"""


def busy(count):
    """`count` processes that keep a core busy each for as long as this one
    runs."""
    return [subprocess.Popen([sys.executable, "-c", _SPIN, str(os.getpid())])
            for _ in range(count)]


def below(pid):
    """Every process below `pid`, at any depth."""
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        try:
            tasks = os.listdir(f"/proc/{current}/task")
        except OSError:
            continue
        for task in tasks:
            try:
                with open(f"/proc/{current}/task/{task}/children") as f:
                    children = [int(c) for c in f.read().split()]
            except OSError:
                continue
            found += children
            todo += children
    return found


def running(pid):
    """Whether `pid` exists and is not a zombie waiting to be collected."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return False
    return state not in ("Z", "X")


def _collect():
    """Collects every child that has ended; at exit no `Popen` still waits for
    one, and orphans handed to this process are its children too."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def end_below(grace_s=GRACE_S):
    """SIGTERM to every process below this one, SIGKILL to those left after
    `grace_s`; returns the processes that outlived both."""
    # The sweep is short and bounded; a second Ctrl+C must not cut it off.
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(number, signal.SIG_IGN)
    left = []
    for number in (signal.SIGTERM, signal.SIGKILL):
        sent = set()
        deadline = time.monotonic() + grace_s
        while True:
            _collect()
            left = [pid for pid in below(os.getpid()) if running(pid)]
            if not left or time.monotonic() > deadline:
                break
            # A process orphaned meanwhile is signalled as soon as it is seen.
            for pid in left:
                if pid not in sent:
                    sent.add(pid)
                    try:
                        os.kill(pid, number)
                    except ProcessLookupError:
                        pass
            time.sleep(0.05)
        if not left:
            break
    return left
